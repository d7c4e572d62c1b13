// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Unpacking one file's data, stored or compressed: the pieces written, where the
// installer file stands afterwards, and every way the data or the output can fail.
// Also the check of record names.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "host/payload_fixture.h"
#include "payload/extract.h"
#include "payload/payload.h"
#include "payload/reader.h"
#include "payload/record_name.h"
#include "platform/dos.h"
#include "platform/host/test_hooks.h"
#include "support/test_support.h"

using namespace fixture;
using vexo_test::TempDir;

namespace {

// An output whose every write arrives as one message, so the pieces can be counted.
class piece_sink {
public:
    piece_sink() { socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds); }
    ~piece_sink() {
        close(fds[0]);
        close(fds[1]);
    }
    int16_t handle() const { return (int16_t)fds[0]; }
    // The sizes of the writes so far, and their bytes in *data.
    std::vector<size_t> pieces(std::string *data = nullptr) {
        std::vector<size_t> sizes;
        std::vector<char> buffer(70000);
        ssize_t n;
        while ((n = recv(fds[1], buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0) {
            sizes.push_back((size_t)n);
            if (data) data->append(buffer.data(), (size_t)n);
        }
        return sizes;
    }

private:
    int fds[2];
};

class Extract : public ::testing::Test {
protected:
    void TearDown() override { vexo::host::fail_malloc_after(-1); }

    // Opens a file of `before`, `data` and a next record, standing on `data`.
    vexo::payload_input input(const std::string &data, const std::string &before = std::string(30, 'h')) {
        vexo_test::write_file(dir / "in", before + data + next);
        return input_at(open_handle(dir / "in"), (int32_t)before.size());
    }

    // The record the input stands on is the one behind the file's data.
    static bool on_next_record(vexo::payload_input *in) {
        vexo::file_record r;
        return vexo::read_file_record(in, &r) && r.size == 77 && std::string(r.name) == "NEXT.TXT";
    }

    TempDir dir;
    const std::string next = record(77, "NEXT.TXT", 0);
};

// Stored data goes out in pieces of 16,384 bytes, decoded data a block at a time;
// either way the input is left on the next record.
TEST_F(Extract, DataInPieces) {
    struct {
        bool compressed;
        int32_t size;
        std::vector<size_t> pieces;
    } cases[] = {
        {false, 40000, {16384, 16384, 7232}},
        {false, 32768, {16384, 16384}},
        {false, 1, {1}},
        {true, 20000, {16384, 3616}},
        {true, 16384, {16384}},
        {true, 49152, {16384, 16384, 16384}},
        {true, 5, {5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.compressed ? "compressed " : "stored ") + std::to_string(c.size));
        std::string data = c.compressed ? text_bytes((size_t)c.size, (uint32_t)c.size)
                                        : random_bytes((size_t)c.size, (uint32_t)c.size);
        std::string stream = c.compressed ? lzw(data) : data;
        vexo::payload_input in = input(stream);
        piece_sink out;
        vexo::payload_result r = c.compressed ? vexo::copy_compressed(&in, out.handle(), c.size)
                                              : vexo::copy_stored(&in, out.handle(), c.size);
        EXPECT_EQ(r, vexo::result_ok);
        std::string written;
        EXPECT_EQ(out.pieces(&written), c.pieces);
        EXPECT_TRUE(written == data);
        EXPECT_EQ(vexo::input_position(&in), (int32_t)(30 + stream.size()));
        EXPECT_TRUE(on_next_record(&in));
        vexo::_close(in.handle);
    }
}

// Data that ends early, a negative size, damaged blocks, no memory: each is reported,
// and nothing is written that did not decode (never a failure value as a count).
TEST_F(Extract, DamagedData) {
    std::string text = text_bytes(20000, 5), stream = lzw(text);
    std::string bad_code = stream;
    bad_code[0] = '\xFF';
    bad_code[1] = '\x01';  // the first code becomes 511
    struct {
        const char *name;
        bool compressed;
        std::string data;  // what the file holds (no next record behind short data)
        int32_t size;
        bool no_memory;
        vexo::payload_result result;
        std::vector<size_t> pieces;
    } cases[] = {
        {"stored data that ends early", false, std::string(1000, 's'), 5000, false, vexo::result_data_short, {1000}},
        {"stored data that ends at once", false, "", 5000, false, vexo::result_data_short, {}},
        {"a negative stored size", false, "abc", -5, false, vexo::result_bad_size, {}},
        {"a negative compressed size", true, stream, INT32_MIN, false, vexo::result_bad_size, {}},
        {"a stream cut in its second block", true, stream.substr(0, stream.size() - 20), 20000, false,
         vexo::result_truncated, {16384}},
        {"a first code that cannot occur", true, bad_code, 20000, false, vexo::result_bad_code, {}},
        {"a stream that decodes to more than its size", true, lzw("ABABAB"), 5, false, vexo::result_overrun, {}},
        {"no room for the decoder's table", true, stream, 20000, true, vexo::result_no_memory, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vexo_test::write_file(dir / "in", std::string(30, 'h') + c.data);
        vexo::payload_input in = input_at(open_handle(dir / "in"), 30);
        piece_sink out;
        vexo::host::fail_malloc_after(c.no_memory ? 0 : -1);
        vexo::payload_result r = c.compressed ? vexo::copy_compressed(&in, out.handle(), c.size)
                                              : vexo::copy_stored(&in, out.handle(), c.size);
        vexo::host::fail_malloc_after(-1);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(out.pieces(), c.pieces);
        if (c.result == vexo::result_bad_size || c.no_memory) {
            EXPECT_EQ(vexo::input_position(&in), 30);  // nothing was read
        }
        EXPECT_EQ(vexo::result_damaged(r), c.result != vexo::result_no_memory);
        vexo::_close(in.handle);
    }
}

// A full disk and an unreadable installer file stop the copy and say so.
TEST_F(Extract, OutputAndInputFailures) {
    std::string text = text_bytes(40000, 6);
    int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    vexo::payload_input in = input(text);
    EXPECT_EQ(vexo::copy_stored(&in, (int16_t)full, 40000), vexo::result_write_failed);
    vexo::_close(in.handle);
    in = input(lzw(text));
    EXPECT_EQ(vexo::copy_compressed(&in, (int16_t)full, 40000), vexo::result_write_failed);
    vexo::_close(in.handle);
    ::close(full);
    vexo::payload_input folder = input_at(open_handle(dir.path()), 0);  // reading a directory fails
    piece_sink out;
    EXPECT_EQ(vexo::copy_stored(&folder, out.handle(), 100), vexo::result_read_failed);
    EXPECT_TRUE(out.pieces().empty());
    vexo::_close(folder.handle);
}

TEST(RecordName, SafeAndUnsafeNames) {
    struct {
        std::string field;  // the 13 bytes (padded with NULs)
        bool valid;
    } cases[] = {
        {"README.TXT", true}, {"A", true}, {"CONFIG.EXE", true}, {"12345678.123", true},
        {"CONX", true}, {"COM", true}, {"COM10", true}, {"LPT0", true}, {"NULL.TXT", true},
        {"CLOCK", true}, {"X.CON", true}, {"...X", false}, {"readme.txt", false}, {"EVIL.", false},
        {"A.B.C", false}, {"ABCDEFGHI", false}, {"\x82T\xE9", false},
        {"", false}, {"C:X", false}, {"A\\B", false}, {"A/B", false}, {".", false}, {"..", false},
        {"A\x01" "B", false}, {"A\x7F", false}, {"TAB\tX", false},
        {"CON", false}, {"con", false}, {"CON.TXT", false}, {"Nul.dat", false}, {"AUX", false},
        {"PRN.", false}, {"COM1", false}, {"COM9.X", false}, {"LPT1", false}, {"lpt9.doc", false},
        {"CLOCK$", false}, {"clock$.sys", false},
        {"CON .TXT", false}, {"NUL ", false}, {"A B", false}, {"*.*", false}, {"A?.TXT", false},
        {"ABCDEFGHIJKLM", false},  // 13 bytes: no NUL within the field
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        char field[14] = {};
        for (size_t i = 0; i < c.field.size() && i < 13; ++i) field[i] = c.field[i];
        field[13] = 0;  // behind the field: a reader must not get there
        EXPECT_EQ(vexo::record_name_valid(field), c.valid);
    }
}

}  // namespace
