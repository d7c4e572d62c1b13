// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The deflate decoder against zlib's inflate: streams of every block type made by
// zlib and packed by hand, lengths and distances at their limits, matches across the
// window's end, and streams cut and damaged at each place. Every stream lies between
// other bytes in the file, and the input must stand on the byte after it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "host/payload_fixture.h"
#include "payload/extract.h"
#include "payload/inflate.h"
#include "platform/dos.h"
#include "platform/host/test_hooks.h"
#include "support/deflate_streams.h"
#include "support/test_support.h"

using namespace fixture;
using vexo_test::TempDir;

namespace {

using vexo_test::bit_writer;
using vexo_test::reference;
using vexo_test::zlib_deflate;
using vexo_test::zlib_inflate;

// One decoding: its result, the bytes written, and the input's position afterwards.
struct decoded {
    vexo::payload_result result;
    std::string out;
    int32_t position;
    uint32_t crc;
};

class Inflate : public ::testing::Test {
protected:
    void TearDown() override { vexo::host::fail_malloc_after(-1); }

    // Decodes `stream`, standing `before` bytes into a file that holds `after` behind
    // it, as a file of `size` bytes.
    decoded decode(const std::string &stream, int32_t size, size_t before = 13, const std::string &after = "RECORD") {
        std::string in_path = dir / "in", out_path = dir / "out";
        vexo_test::write_file(in_path, std::string(before, 'b') + stream + after);
        vexo::payload_input in = input_at(open_handle(in_path), (int32_t)before);
        int16_t output = (int16_t)::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        decoded d;
        d.crc = 0;
        d.result = vexo::copy_deflated(&in, output, size, &d.crc);
        d.position = vexo::input_position(&in) - (int32_t)before;
        ::close(output);
        vexo::_close(in.handle);
        d.out = vexo_test::read_file(out_path);
        return d;
    }

    // The stream decodes as zlib decodes it, and ends where zlib's does; with other
    // bytes behind it, or none.
    void expect_as_zlib(const std::string &stream, size_t before = 13) {
        reference ref = zlib_inflate(stream, 1 << 24);
        ASSERT_TRUE(ref.ok);
        for (const char *after : {"RECORD", ""}) {
            SCOPED_TRACE(*after ? "bytes behind" : "nothing behind");
            expect_decoded_as(stream, ref, before, after);
        }
    }
    void expect_decoded_as(const std::string &stream, const reference &ref, size_t before, const std::string &after) {
        decoded d = decode(stream, (int32_t)ref.out.size(), before, after);
        ASSERT_EQ(d.result, vexo::result_ok);
        EXPECT_TRUE(d.out == ref.out) << d.out.size() << " bytes against " << ref.out.size();
        EXPECT_EQ((size_t)d.position, ref.taken);
        EXPECT_EQ(d.crc, (uint32_t)crc32(0, (const Bytef *)ref.out.data(), (uInt)ref.out.size()));
    }

    TempDir dir;
};

// Streams zlib makes: every block type and strategy, empty to several windows long.
TEST_F(Inflate, ZlibStreams) {
    std::string text = text_bytes(200000, 1), noise = random_bytes(50000, 2);
    struct {
        const char *what;
        std::string data;
        int level, strategy;
    } cases[] = {
        {"empty", "", 9, Z_DEFAULT_STRATEGY},
        {"empty stored", "", 0, Z_DEFAULT_STRATEGY},
        {"one byte", "x", 9, Z_DEFAULT_STRATEGY},
        {"fixed codes", text.substr(0, 3000), 9, Z_FIXED},
        {"dynamic, one block", text.substr(0, 9000), 9, Z_DEFAULT_STRATEGY},
        {"dynamic, many blocks", text, 9, Z_DEFAULT_STRATEGY},
        {"fast", text, 1, Z_DEFAULT_STRATEGY},
        {"stored blocks", noise, 0, Z_DEFAULT_STRATEGY},
        {"incompressible, level 9", noise, 9, Z_DEFAULT_STRATEGY},
        {"literals only", text.substr(0, 40000), 9, Z_HUFFMAN_ONLY},
        {"runs", std::string(70000, 'a') + "b" + std::string(300, 'c'), 9, Z_RLE},
        {"mixed", noise.substr(0, 20000) + text.substr(0, 20000) + noise.substr(0, 20000), 6, Z_DEFAULT_STRATEGY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expect_as_zlib(zlib_deflate(c.data, c.level, c.strategy));
    }
}

// The input fills its buffer a piece at a time: the stream decodes alike wherever a
// piece ends in it.
TEST_F(Inflate, AnyPieceBoundary) {
    std::string stream = zlib_deflate(text_bytes(120000, 3), 9);
    for (size_t before : {0, 1, 2, 3, 4, 5, 16383, 16382, 16381, 10000}) {
        SCOPED_TRACE(before);
        expect_as_zlib(stream, before);
    }
}

// Hand-packed fixed blocks at the limits: the shortest and longest lengths (258 by
// code 285 and by 284 with all extra bits), the farthest distance, the longest match
// across the window's end and across a write of it, a stored block in between.
TEST_F(Inflate, LimitsByHand) {
    std::string noise = random_bytes(32768, 4);
    struct {
        const char *what;
        std::string stream;
    } cases[] = {
        {"length 3 and 258, distance 1",
         bit_writer().put(1, 1).put(1, 2).fixed('a').match(3, 1).match(258, 1).fixed(256).done()},
        {"length 258 by code 284", bit_writer().put(1, 1).put(1, 2).fixed('q').match(227, 1).fixed(284)
                                        .put(31, 5).code(0, 5).fixed(256).done()},
        {"distance 32768 at the window's end",
         bit_writer().stored(noise.substr(0, 16384), false).stored(noise.substr(16384), false).put(1, 1).put(1, 2)
             .match(258, 32768).match(258, 32768).fixed(256).done()},
        {"a match across the window's write", bit_writer().stored(noise.substr(0, 16384), false)
                                                  .stored(noise.substr(16384, 16300), false).put(1, 1).put(1, 2)
                                                  .match(258, 32684).match(258, 32768).fixed(256).done()},
        {"every distance code", [] {
             bit_writer w;
             w.put(1, 1).put(1, 2);
             for (int i = 0; i < 300; ++i) w.fixed((unsigned)(i * 7 % 256));
             for (unsigned d = 1; d <= 32768; d = d * 2 + 1) w.match(3 + d % 256, d < 300 ? d : 300);
             for (int i = 0; i < 32800; ++i) w.fixed((unsigned)(i % 251));
             for (unsigned d : {1025u, 2049u, 4097u, 8193u, 12289u, 16385u, 24577u, 32768u}) w.match(258, d);
             return w.fixed(256).done();
         }()},
        {"a match that fills the window, then literals", [&] {
             bit_writer w;
             w.stored(noise.substr(0, 16384), false).stored(noise.substr(16384, 16126), false).put(1, 1).put(1, 2)
                 .match(258, 1000);
             for (int i = 0; i < 40; ++i) w.fixed('x');
             return w.fixed(256).done();
         }()},
        {"a near match reaching back over the window's write", [&] {
             bit_writer w;
             w.stored(noise.substr(0, 16384), false).stored(noise.substr(16384), false).put(1, 1).put(1, 2)
                 .fixed('a').fixed('b').match(3, 5).match(7, 3);
             for (int i = 0; i < 40; ++i) w.fixed('y');
             return w.fixed(256).done();
         }()},
        {"empty stored blocks, then a fixed one",
         bit_writer().stored("", false).stored("", false).put(1, 1).put(1, 2).fixed('z').fixed(256).done()},
        {"an empty fixed block, then a stored one", bit_writer().put(0, 1).put(1, 2).fixed(256).stored("end", true).done()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expect_as_zlib(c.stream);
    }
}

// A dynamic block's head, packed by hand: HLIT, HDIST and HCLEN, the code lengths'
// code lengths (in their order), and then `rest`.
std::string dynamic_head(unsigned literals, unsigned distances, const std::vector<unsigned> &length_lengths,
                         const std::function<void(bit_writer &)> &rest) {
    bit_writer w;
    w.put(1, 1).put(2, 2).put(literals - 257, 5).put(distances - 1, 5).put((unsigned)length_lengths.size() - 4, 4);
    for (unsigned l : length_lengths) w.put(l, 3);
    rest(w);
    return w.done();
}

// Every kind of damage, each found as what it is, with nothing written beyond `size`.
TEST_F(Inflate, Damage) {
    std::string noise = random_bytes(20000, 5);
    std::vector<unsigned> over(19, 1);  // 19 codes of 1 bit
    struct {
        const char *what;
        std::string stream;
        int32_t size;
        vexo::payload_result expected;
    } cases[] = {
        {"block type 3", bit_writer().put(1, 1).put(3, 2).done() + "xxxx", 10, vexo::result_bad_block},
        {"stored lengths disagree", bit_writer().stored("abc", true, false).done(), 3, vexo::result_stored_length},
        {"stored block past the size", bit_writer().stored("abcd", true).done(), 3, vexo::result_overrun},
        {"literal past the size", bit_writer().put(1, 1).put(1, 2).fixed('a').fixed('b').fixed(256).done(), 1,
         vexo::result_overrun},
        {"match past the size", bit_writer().put(1, 1).put(1, 2).fixed('a').match(10, 1).fixed(256).done(), 10,
         vexo::result_overrun},
        {"final block short of the size", bit_writer().put(1, 1).put(1, 2).fixed('a').fixed(256).done(), 2,
         vexo::result_truncated},
        {"distance before the start", bit_writer().put(1, 1).put(1, 2).fixed('a').match(3, 2).fixed(256).done(), 4,
         vexo::result_far_distance},
        {"distance code 30", bit_writer().put(1, 1).put(1, 2).fixed('a').fixed(257).code(30, 5).fixed(256).done(), 4,
         vexo::result_bad_code},
        {"length code 286", bit_writer().put(1, 1).put(1, 2).fixed('a').fixed(286).code(0, 5).fixed(256).done(), 4,
         vexo::result_bad_code},
        {"287 literal/length codes", dynamic_head(287, 1, {0, 0, 0, 1}, [](bit_writer &) {}), 1,
         vexo::result_bad_lengths},
        {"31 distance codes", dynamic_head(257, 31, {0, 0, 0, 1}, [](bit_writer &) {}), 1, vexo::result_bad_lengths},
        {"lengths' code over-subscribed", dynamic_head(257, 1, over, [](bit_writer &) {}), 1,
         vexo::result_bad_lengths},
        {"lengths' code incomplete", dynamic_head(257, 1, {0, 0, 0, 1}, [](bit_writer &) {}), 1,
         vexo::result_bad_lengths},
        // The lengths' code: 16 and 0 of 1 bit each (16 is first in the order, 0
        // fourth): 16 first has no length to repeat.
        {"repeat with nothing before", dynamic_head(257, 1, {1, 0, 0, 1}, [](bit_writer &w) { w.code(1, 1).put(0, 2); }),
         1, vexo::result_bad_lengths},
        // 18 and 0 of 1 bit: 138 zeros twice run past 258 lengths.
        {"zeros past the lengths", dynamic_head(257, 1, {0, 0, 1, 1}, [](bit_writer &w) {
             w.code(1, 1).put(127, 7).code(1, 1).put(127, 7);
         }),
         1, vexo::result_bad_lengths},
        // 18 and 0 of 1 bit: 258 zeros, so no end-of-block code.
        {"no end of block", dynamic_head(257, 1, {0, 0, 1, 1}, [](bit_writer &w) {
             w.code(1, 1).put(127, 7).code(1, 1).put(109, 7);
         }),
         1, vexo::result_bad_lengths},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        decoded d = decode(c.stream, c.size);
        EXPECT_EQ(d.result, c.expected);
        EXPECT_LE(d.out.size(), (size_t)c.size);
        EXPECT_FALSE(zlib_inflate(c.stream, (size_t)c.size).ok && c.expected != vexo::result_overrun &&
                     c.expected != vexo::result_truncated && c.expected != vexo::result_far_distance)
            << "zlib takes it";
    }
}

// A stream cut at any byte, with nothing behind it, ends early: every block type.
TEST_F(Inflate, CutAtEachPlace) {
    std::string text = text_bytes(30000, 6);
    for (int level : {0, 9}) {
        std::string stream = zlib_deflate(text.substr(0, level ? 30000 : 17000), level);
        for (size_t cut = 0; cut < stream.size(); cut += cut < 64 ? 1 : 97) {
            SCOPED_TRACE(cut);
            decoded d = decode(stream.substr(0, cut), level ? 30000 : 17000, 13, "");
            EXPECT_EQ(d.result, vexo::result_truncated);
        }
    }
}

// Any byte damaged: where zlib finds damage so does the decoder, and where it finds
// none the decoder makes its bytes, or a size that differs.
TEST_F(Inflate, DamagedAtEachPlace) {
    std::string text = text_bytes(40000, 7);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
        std::string stream = zlib_deflate(text, 9, strategy);
        for (size_t at = 0; at < stream.size(); at += at < 300 ? 1 : 61) {
            for (uint8_t flip : {0x01, 0x10, 0xFF}) {
                std::string damaged = stream;
                damaged[at] = (char)(damaged[at] ^ flip);
                reference ref = zlib_inflate(damaged, 1 << 20);
                decoded d = decode(damaged, (int32_t)text.size());
                SCOPED_TRACE(std::to_string(at) + " ^ " + std::to_string(flip));
                EXPECT_LE(d.out.size(), text.size());
                if (d.result == vexo::result_ok) {
                    EXPECT_TRUE(ref.ok && ref.out == d.out);
                    EXPECT_EQ((size_t)d.position, ref.taken);
                } else {
                    // The same 32 KB window: what zlib makes whole, the decoder makes too.
                    EXPECT_FALSE(ref.ok && ref.out.size() == text.size()) << "the decoder found " << d.result;
                }
            }
        }
    }
}

// No memory for the tables: nothing is read or written.
TEST_F(Inflate, NoMemory) {
    vexo::host::fail_malloc_after(0);
    decoded d = decode(zlib_deflate("abc", 9), 3);
    EXPECT_EQ(d.result, vexo::result_no_memory);
    EXPECT_EQ(d.position, 0);
    EXPECT_TRUE(d.out.empty());
}

}  // namespace
