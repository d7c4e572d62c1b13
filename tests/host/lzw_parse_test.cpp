// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The look-ahead coder of mkinstall build: its streams decoded by the installer's own
// decoder block by block, no block larger than greedy's, the same bytes whatever the
// number of threads, smaller than greedy where the data repeats, and the best effort
// no larger than the default.
#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <iterator>

#include "host/payload_fixture.h"
#include "lzw_pipeline.h"
#include "payload/lzw_decode.h"
#include "platform/dos.h"
#include "support/test_support.h"

using namespace fixture;
using mkinstall::lzw_effort;
using vexo_test::TempDir;

namespace {

std::string coded(const std::string &data, lzw_effort effort, unsigned threads) {
    std::vector<uint8_t> out;
    mkinstall::lzw_encode_parsed((const uint8_t *)data.data(), data.size(), effort, &out, threads);
    return std::string(out.begin(), out.end());
}

std::string file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Decodes `stream` block by block as the installer does; returns the bytes and, in
// *ends, where the input stood after each block.
std::string decode_all(const TempDir &dir, const std::string &stream, size_t size, std::vector<int32_t> *ends) {
    std::string path = dir / "stream";
    vexo_test::write_file(path, stream + end_record());
    vexo::payload_input in = input_at(open_handle(path), 0);
    std::string out;
    std::vector<uint8_t> buffer(vexo::lzw_block_max);
    for (size_t at = 0; at < size; at += vexo::lzw_block_max) {
        uint16_t count = (uint16_t)std::min<size_t>(vexo::lzw_block_max, size - at);
        int32_t result = vexo::lzw_decode_block(&in, buffer.data(), count);
        if (result != count) break;
        out.append((const char *)buffer.data(), count);
        ends->push_back(vexo::input_position(&in));
    }
    vexo::_close(in.handle);
    return out;
}

TEST(LzwParse, RoundTripsNeverLargerThanGreedy) {
    std::string program = file_bytes("/proc/self/exe").substr(0, 300000);
    std::string source = file_bytes(VEXO_SOURCE_DIR "/tools/mkinstall/build.cpp") +
                         file_bytes(VEXO_SOURCE_DIR "/src/payload/lzw_decode.cpp") +
                         file_bytes(VEXO_SOURCE_DIR "/tests/host/mkinstall_test.cpp");
    ASSERT_GT(source.size(), 40000u);
    std::string all_values, runs;
    for (int i = 0; i < 70000; ++i) all_values += (char)(i * 7 % 256);
    for (int i = 0; runs.size() < 50000; ++i) runs += std::string((size_t)(i * 37 % 61 + 1), (char)('a' + i % 3));
    // Long matches: lines repeated many times (as in a log), and zeros with a byte here
    // and there, where matches run far past what the look-ahead weighs.
    std::string log, sparse(60000, '\0');
    for (int i = 0; log.size() < 60000; ++i)
        for (int k = i * 7919 % 40 + 1; k > 0; --k) log += "12:00:0" + std::to_string(i % 10) + " INFO job done\n";
    for (size_t i = 0; i < sparse.size(); i += 200) sparse[i] = (char)(i * 31 % 251 + 1);
    struct {
        const char *name;
        std::string data;
        bool smaller;  // expected smaller than greedy as a whole
    } cases[] = {
        {"one byte", "Q", false},
        {"the code being defined", "ABABABA", false},
        {"aaa", "aaa", false},
        {"16,384 equal bytes", std::string(16384, '\0'), false},
        {"16,385 equal bytes", std::string(16385, 'a'), false},
        {"runs of varied lengths", runs, true},
        {"lines repeated", log, true},
        {"zeros, a byte every 200", sparse, false},
        {"words", text_bytes(100000, 41), true},
        {"source text", source, true},
        {"a program", program, true},
        {"random", random_bytes(40000, 42), false},
        {"every byte value", all_values, false},
        {"a block of text less one byte", text_bytes(16383, 43), false},
        {"text of two blocks and a byte", text_bytes(32769, 44), false},
        // Random bytes take about one code each: segments end and begin inside the
        // block, some in the random part and some in the text behind it.
        {"random, then text across segments", random_bytes(9000, 45) + source.substr(0, 30000), true},
        {"text, random, text", source.substr(0, 12000) + random_bytes(7000, 46) + source.substr(12000, 30000), true},
    };
    TempDir dir;
    for (const auto &c : cases) {
        std::string greedy = lzw(c.data);
        size_t normal_size = 0;
        for (lzw_effort effort : {lzw_effort::normal, lzw_effort::best}) {
            SCOPED_TRACE(std::string(c.name) + (effort == lzw_effort::best ? ", best" : ", normal"));
            std::string stream = coded(c.data, effort, 1);
            std::vector<int32_t> ends;
            ASSERT_TRUE(decode_all(dir, stream, c.data.size(), &ends) == c.data);
            ASSERT_EQ(ends.back(), (int32_t)stream.size());
            // Each block against greedy's coding of that block alone.
            for (size_t b = 0; b < ends.size(); ++b) {
                size_t length = (size_t)(ends[b] - (b ? ends[b - 1] : 0));
                std::string block = c.data.substr(b * vexo::lzw_block_max, vexo::lzw_block_max);
                EXPECT_LE(length, lzw(block).size()) << "block " << b;
            }
            if (c.smaller) {
                EXPECT_LT(stream.size(), greedy.size());
            }
            // The best effort tries the default's parse among others.
            if (effort == lzw_effort::normal) {
                normal_size = stream.size();
            } else {
                EXPECT_LE(stream.size(), normal_size);
            }
            EXPECT_TRUE(coded(c.data, effort, 4) == stream);
            EXPECT_TRUE(coded(c.data, effort, 0) == stream);
        }
        EXPECT_TRUE(coded(c.data, lzw_effort::greedy, 0) == greedy) << c.name;
    }
}

// The coder's default number of threads is the CPUs this process may run on (as
// taskset limits them), not the machine's.
TEST(LzwParse, DefaultThreadsFollowTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(mkinstall::coding_threads(0), (unsigned)CPU_COUNT(&saved));
    // One CPU of those, then two where there are two.
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&fewer) < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &saved)) continue;
        CPU_SET(cpu, &fewer);
        ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
        EXPECT_EQ(mkinstall::coding_threads(0), (unsigned)CPU_COUNT(&fewer));
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
