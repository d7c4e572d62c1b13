// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The LZW block decoder against the stream format: hand-packed code sequences with a
// reference model of their meaning, the builder's coder in round trips, the input's
// position after each block, and every kind of damaged block. Every block decoded from
// bytes is also taken by mkinstall's length-only pass and decoded held in memory, which
// must agree with the decoder on its end, its bytes and its damage.
#include <gtest/gtest.h>

#include <string.h>

#include <fstream>
#include <iterator>

#include "host/payload_fixture.h"
#include "payload/host/lzw_scan.h"
#include "payload/lzw_decode.h"
#include "platform/dos.h"
#include "platform/host/test_hooks.h"
#include "support/test_support.h"

using namespace fixture;
using vexo_test::TempDir;

namespace {

std::string hex(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += (char)b;
    return s;
}

enum { guard = 64 };

// One decoded block: the result, the bytes, where the input stands afterwards, and
// whether the bytes behind `count` kept their fill.
struct decoded {
    int32_t result;
    std::string out;
    int32_t position;
    bool guard_intact;
};

class Lzw : public ::testing::Test {
protected:
    void TearDown() override { vexo::host::fail_malloc_after(-1); }

    // Writes `bytes` to a fresh file and opens it with the input at `offset`.
    vexo::payload_input open_at(const std::string &bytes, int32_t offset) {
        std::string path = dir / ("f" + std::to_string(++files));
        vexo_test::write_file(path, bytes);
        return input_at(open_handle(path), offset);
    }

    // Decodes one block from the open input into a buffer filled with 0xA5.
    static decoded decode_from(vexo::payload_input &in, uint16_t count) {
        std::vector<uint8_t> out(vexo::lzw_block_max + guard, 0xA5);
        decoded d;
        d.result = vexo::lzw_decode_block(&in, out.data(), count);
        d.position = vexo::input_position(&in);
        d.out.assign(out.begin(), out.begin() + (d.result > 0 ? d.result : 0));
        d.guard_intact = true;
        for (size_t i = count; i < out.size(); ++i) d.guard_intact = d.guard_intact && out[i] == 0xA5;
        return d;
    }

    // Decodes the block that starts `offset` bytes into `bytes`.
    decoded decode(const std::string &bytes, uint16_t count, int32_t offset = 0) {
        vexo::payload_input in = open_at(bytes, offset);
        decoded d = decode_from(in, count);
        vexo::_close(in.handle);
        if (d.result != vexo::result_no_memory) {
            expect_scan_agrees(bytes, count, offset, d);
            expect_held_agrees(bytes, count, offset, d);
        }
        return d;
    }

    // The length-only pass ends where the decoder does, with its bytes copied out, or
    // finds the same damage; the block it copied out decodes, held, to the same bytes.
    void expect_scan_agrees(const std::string &bytes, uint16_t count, int32_t offset, const decoded &d) {
        vexo::payload_input in = open_at(bytes, offset);
        std::vector<uint8_t> coded(vexo::lzw_scan_room, 0x5A);
        int32_t length = vexo::lzw_scan_block(&in, count, coded.data());
        vexo::_close(in.handle);
        if (d.result < 0) {
            EXPECT_EQ(length, d.result) << "the length-only pass";
            return;
        }
        ASSERT_EQ(offset + length, d.position) << "the length-only pass";
        EXPECT_EQ(memcmp(coded.data(), bytes.data() + offset, (size_t)length), 0);
        decoded held = decode_held(coded.data(), (uint16_t)length, count);
        EXPECT_EQ(held.result, d.result);
        EXPECT_EQ(held.position, length);
        EXPECT_TRUE(held.out == d.out);
        EXPECT_TRUE(held.guard_intact);
    }

    // The bytes from `offset` on, held in memory, decode as from the file.
    static void expect_held_agrees(const std::string &bytes, uint16_t count, int32_t offset, const decoded &d) {
        size_t held = std::min<size_t>(bytes.size() - (size_t)offset, 65535);
        std::vector<uint8_t> coded(bytes.begin() + offset, bytes.begin() + offset + (int32_t)held);
        coded.insert(coded.end(), vexo::input_spare, 0x5A);
        decoded h = decode_held(coded.data(), (uint16_t)held, count);
        EXPECT_EQ(h.result, d.result) << "held in memory";
        EXPECT_TRUE(h.guard_intact);
        if (d.result < 0) return;
        EXPECT_EQ(offset + h.position, d.position);
        EXPECT_TRUE(h.out == d.out);
    }

    static decoded decode_held(uint8_t *coded, uint16_t length, uint16_t count) {
        std::vector<uint8_t> table(vexo::lzw_table_bytes()), out(vexo::lzw_block_max + guard, 0xA5);
        decoded d;
        d.result = vexo::lzw_decode_held(coded, &length, out.data(), count, table.data());
        d.position = length;
        d.out.assign(out.begin(), out.begin() + (d.result > 0 ? d.result : 0));
        d.guard_intact = true;
        for (size_t i = count; i < out.size(); ++i) d.guard_intact = d.guard_intact && out[i] == 0xA5;
        return d;
    }

    TempDir dir;
    int files = 0;
};

// The three streams the format is defined by, as decoded and as the builder codes them.
TEST_F(Lzw, StreamsOfTheFormat) {
    struct {
        std::string text, stream;
    } cases[] = {
        {"A", hex({0x41, 0x00})},
        {"ABABABA", hex({0x41, 0x84, 0x00, 0x14, 0x08})},  // 65, 66, 256, 258 (the code being defined)
        {"aaa", hex({0x61, 0x00, 0x02})},                  // 97, 256 (the code being defined)
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Bits read ahead beyond the last code are never used, whatever they hold.
        decoded d = decode(c.stream + "\xFF\xFF\xFF\xFF", (uint16_t)c.text.size());
        EXPECT_EQ(d.result, (int32_t)c.text.size());
        EXPECT_EQ(d.out, c.text);
        EXPECT_EQ(d.position, (int32_t)c.stream.size());
        EXPECT_TRUE(d.guard_intact);
        EXPECT_EQ(lzw(c.text), c.stream);
    }
}

// Code widths change at the 257th, 769th and 1,793rd code of a segment, and the
// table starts afresh after the 3,840th: checked against the reference model.
TEST_F(Lzw, WidthsAndSegments) {
    std::vector<uint16_t> after_reset(3840, 'x');  // then A (defines nothing), B (defines 256 = AB), 256
    after_reset.insert(after_reset.end(), {'A', 'B', 256});
    struct {
        const char *name;
        std::vector<uint16_t> codes;
    } cases[] = {
        {"256 codes", random_codes(256, 2000, 1)},
        {"257 codes", random_codes(257, 2000, 2)},
        {"768 codes", random_codes(768, 4000, 3)},
        {"769 codes", random_codes(769, 4000, 4)},
        {"1,792 codes", random_codes(1792, 8000, 5)},
        {"1,793 codes", random_codes(1793, 8000, 6)},
        {"3,840 codes", random_codes(3840, 16384, 7)},
        {"3,841 codes", random_codes(3841, 16384, 8)},
        {"3,842 codes", random_codes(3842, 16384, 9)},
        {"two segments and more", random_codes(9000, 16384, 10)},
        {"a new segment redefines 256", after_reset},
        {"16,384 single bytes: the longest block", random_codes(16384, 16384, 11)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string stream = pack(c.codes), text = meaning(c.codes);
        decoded d = decode(stream + "\xFF\xFF", (uint16_t)text.size());
        EXPECT_EQ(d.result, (int32_t)text.size());
        EXPECT_TRUE(d.out == text);
        EXPECT_EQ(d.position, (int32_t)stream.size());
        EXPECT_TRUE(d.guard_intact);
    }
    EXPECT_EQ(meaning(after_reset).substr(3840), "ABAB");
    EXPECT_EQ(pack(random_codes(16384, 16384, 11)).size(), 22912u);
}

// Where the block lies in the file: needing the refill, ending at the file's end,
// crossing a 64 KB offset, ending on a byte boundary, asked for nothing.
TEST_F(Lzw, PositionEndsOnTheByteAfterTheBlock) {
    std::string random = random_bytes(16384, 21), packed = lzw(random);
    ASSERT_GT(packed.size(), 16384u);  // little repetition: the block grows, one refill
    std::string next = lzw("next block");
    struct {
        const char *name;
        std::string before, after;
    } cases[] = {
        {"followed by the next block", "", next},
        {"at the end of the file", "", ""},
        {"behind other data", std::string(1000, 'z'), next},
        {"across the 64 KB offset", std::string(65536 - 1000, 'z'), next},
        {"ending at the file's end after 64 KB", std::string(70000, 'z'), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vexo::payload_input h = open_at(c.before + packed + c.after, (int32_t)c.before.size());
        decoded d = decode_from(h, 16384);
        EXPECT_EQ(d.result, 16384);
        EXPECT_TRUE(d.out == random);
        EXPECT_EQ(d.position, (int32_t)(c.before.size() + packed.size()));
        if (!c.after.empty()) {
            EXPECT_EQ(decode_from(h, 10).out, "next block");
        }
        vexo::_close(h.handle);
    }
    // Eight 9-bit codes fill nine bytes exactly: no filler byte before the next block.
    std::string eight = pack({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
    ASSERT_EQ(eight.size(), 9u);
    vexo::payload_input h = open_at(eight + next, 0);
    EXPECT_EQ(decode_from(h, 8).position, 9);
    EXPECT_EQ(decode_from(h, 10).out, "next block");
    vexo::_close(h.handle);
    // A request for nothing takes no code and leaves the position where it was.
    decoded none = decode(std::string(100, 'z') + packed, 0, 100);
    EXPECT_EQ(none.result, 0);
    EXPECT_EQ(none.position, 100);
    EXPECT_TRUE(none.guard_intact);
}

TEST_F(Lzw, NoRoomForTheTable) {
    vexo::host::fail_malloc_after(0);
    decoded d = decode(std::string(10, 'z') + lzw("ABABABA"), 7, 10);
    EXPECT_EQ(d.result, vexo::result_no_memory);
    EXPECT_EQ(d.position, 10);
    EXPECT_TRUE(d.guard_intact);
}

// Damage ends the block with its own result and nothing written beyond `count`. Each
// damaged block is decoded right after its sound form, so the read-ahead buffer still
// holds the sound bytes: a decoder that used bytes no read delivered would pass.
TEST_F(Lzw, DamagedBlocks) {
    std::string random = random_bytes(16384, 31), packed = lzw(random);
    std::vector<uint16_t> literals(3841, 'x'), reset_then_256 = literals, reset_then_300 = literals;
    reset_then_256.back() = 256;
    reset_then_300.back() = 300;
    std::vector<uint16_t> all_ones(literals.begin(), literals.begin() + 1793);
    all_ones.back() = 4095;
    // Three segments and 144 codes of 9 bits: 16,386 bytes, the whole first read.
    std::string exact = pack(std::vector<uint16_t>(3 * 3840 + 144, 'y'));
    struct {
        const char *name;
        std::string sound, damaged;
        uint16_t count;
        int32_t result;
    } cases[] = {
        {"a code above the next free code", pack({65, 66}), pack({65, 258}), 2, vexo::result_bad_code},
        // 256 is the next free code at the second code: one above it cannot be defined yet.
        {"a code one above the next free code", pack({65, 66}), pack({65, 257}), 2, vexo::result_bad_code},
        {"a code one above the next free code, later", pack({65, 66, 67}), pack({65, 66, 258}), 3,
         vexo::result_bad_code},
        {"a first code of 256", pack({65}), pack({256}), 1, vexo::result_bad_code},
        {"a first code after the reset of 256", pack(literals), pack(reset_then_256), 3841, vexo::result_bad_code},
        {"a first code after the reset above 256", pack(literals), pack(reset_then_300), 3841, vexo::result_bad_code},
        {"the all-ones 12-bit code", pack(std::vector<uint16_t>(1793, 'x')), pack(all_ones), 1793,
         vexo::result_bad_code},
        {"a defined code's string runs past count", lzw("ABABA"), lzw("ABABAB"), 5, vexo::result_overrun},
        {"the previous string runs past count", lzw("ABABAB"), lzw("ABABABA"), 6, vexo::result_overrun},
        {"the code being defined runs past count", lzw("aa"), lzw("aaa"), 2, vexo::result_overrun},
        {"a stream that ends early", lzw("ABABABA"), lzw("ABABABA").substr(0, 3), 7, vexo::result_truncated},
        {"a stream that ends in the read-ahead's last bytes", packed, packed.substr(0, 16385), 16384,
         vexo::result_truncated},
        {"a stream cut in the two bytes behind the first 16,384", exact, exact.substr(0, 16385), 11664,
         vexo::result_truncated},
        {"a stream that ends after the refill", packed, packed.substr(0, 16400), 16384, vexo::result_truncated},
        {"a stream that ends one byte early", packed, packed.substr(0, packed.size() - 1), 16384,
         vexo::result_truncated},
    };
    ASSERT_EQ(exact.size(), 16386u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(decode(c.sound, c.count).result, c.count);
        decoded d = decode(c.damaged, c.count);
        EXPECT_EQ(d.result, c.result);
        EXPECT_TRUE(d.guard_intact);
    }
}

// Damage within runs of codes, where only each code's own value is checked: an
// undefined code and the all-ones one at each width and after a reset, on eight codes
// in a row so that the code begins at every bit of a byte.
TEST_F(Lzw, DamageWithinRuns) {
    std::vector<uint16_t> codes = random_codes(9000, 16384, 51);
    uint16_t count = (uint16_t)meaning(codes).size();
    ASSERT_EQ(decode(pack(codes) + "\xFF\xFF", count).result, count);
    for (size_t from : {100, 500, 1200, 3000, 3940}) {
        for (size_t place = from; place < from + 8; ++place) {
            for (bool all_ones : {false, true}) {
                SCOPED_TRACE((all_ones ? "all ones at code " : "undefined code at code ") + std::to_string(place));
                decoded d = decode(pack(with_undefined_code(codes, place, all_ones)) + "\xFF\xFF", count);
                EXPECT_EQ(d.result, vexo::result_bad_code);
                EXPECT_TRUE(d.guard_intact);
            }
        }
    }
}

// The builder's coder and the decoder agree over varied data, block by block.
TEST_F(Lzw, RoundTrips) {
    std::ifstream self("/proc/self/exe", std::ios::binary);
    std::string program((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    std::string all_values;
    for (int i = 0; i < 70000; ++i) all_values += (char)(i * 7 % 256);
    struct {
        const char *name;
        std::string data;
    } cases[] = {
        {"one byte", "Q"},
        {"16,384 equal bytes", std::string(16384, '\0')},
        {"16,385 equal bytes", std::string(16385, 'a')},
        {"text", text_bytes(100000, 41)},
        {"random", random_bytes(40000, 42)},
        {"a program", program.substr(0, 300000)},
        {"every byte value", all_values},
        {"32,768 bytes of text", text_bytes(32768, 43)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string stream = lzw(c.data);
        vexo::payload_input h = open_at(stream + end_record(), 0);
        std::string out;
        for (size_t at = 0; at < c.data.size(); at += 16384) {
            uint16_t count = (uint16_t)std::min<size_t>(16384, c.data.size() - at);
            decoded d = decode_from(h, count);
            ASSERT_EQ(d.result, count);
            ASSERT_TRUE(d.guard_intact);
            out += d.out;
        }
        EXPECT_TRUE(out == c.data);
        EXPECT_EQ(vexo::input_position(&h), (int32_t)stream.size());
        vexo::_close(h.handle);
    }
}

// Strings copied from just behind themselves and strings that end at the block's end:
// a pattern repeated with periods around the copy's step sizes makes each string
// stand little more than its length behind its copy, and blocks of every size near
// one length cut the last string at every place, leaving the copy little room. Not a
// byte may be wrong nor any written behind the block.
TEST_F(Lzw, NearCopiesAndBlockEnds) {
    const size_t periods[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33};
    const size_t sizes[][2] = {{600, 660}, {16384 - 40, 16384}};  // from, to
    for (size_t period : periods) {
        std::string pattern;
        for (size_t i = 0; i < period; ++i) pattern += (char)('A' + i * 5 % 26);
        std::string data;
        while (data.size() < 16384) data += pattern;
        for (const auto &range : sizes) {
            for (size_t n = range[0]; n <= range[1]; ++n) {
                SCOPED_TRACE("period " + std::to_string(period) + ", " + std::to_string(n) + " bytes");
                std::string block = data.substr(0, n);
                decoded d = decode(lzw(block) + end_record(), (uint16_t)n);
                ASSERT_EQ(d.result, (int32_t)n);
                ASSERT_TRUE(d.guard_intact);
                ASSERT_TRUE(d.out == block);
            }
        }
    }
}

}  // namespace
