// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Finding the payload behind the MZ relocation table, its header's magics, and the
// file records, over installer files written byte by byte.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/payload_fixture.h"
#include "payload/crc32.h"
#include "payload/payload.h"
#include "payload/reader.h"
#include "platform/mz.h"
#include "platform/host/host.h"
#include "support/test_support.h"

using vexo_test::TempDir;

namespace {

void put16(std::string &s, size_t at, uint16_t v) {
    if (s.size() < at + 2) s.resize(at + 2, '\0');
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)(v >> 8);
}

// An MZ header with the given relocation count and table offset, padded with code-like
// bytes up to where the payload starts.
std::string mz(uint16_t relocations, uint16_t table_offset) {
    std::string s = "MZ";
    s.resize(vexo::mz_header_size, '\0');
    put16(s, vexo::mz_relocation_count, relocations);
    put16(s, vexo::mz_relocation_table, table_offset);
    s.resize((size_t)relocations * 4 + table_offset, '\x90');
    return s;
}

std::string header(uint16_t magic_1, uint16_t magic_2, int32_t space, const std::string &dir) {
    std::string s;
    put16(s, vexo::install_header_magic_1, magic_1);
    put16(s, vexo::install_header_magic_2, magic_2);
    put16(s, vexo::install_header_required_space, (uint16_t)space);
    put16(s, vexo::install_header_required_space + 2, (uint16_t)((uint32_t)space >> 16));
    s += dir;
    s.resize(vexo::install_header_size, '\0');
    return s;
}

struct open_case {
    const char *name;
    std::string bytes;
    int found;
    int32_t position;  // file position after a successful open
};

TEST(Payload, OpenFindsTheHeaderRightAfterTheRelocationTable) {
    const std::string good = header(0x1959, 0x6431, 1234, "C:\\VEXO");
    const open_case cases[] = {
        {"empty relocation table: at the table's offset", mz(0, 28) + good, 1, 28 + 88},
        {"table behind a larger header", mz(3, 64) + good, 1, 64 + 12 + 88},
        {"16,384 relocations: beyond 64 KB", mz(16384, 30) + good, 1, 65536 + 30 + 88},
        {"first magic wrong", mz(0, 28) + header(0x1958, 0x6431, 1, "C:\\"), 0, 0},
        {"second magic wrong", mz(0, 28) + header(0x1959, 0x6433, 1, "C:\\"), 0, 0},
        {"the second magic of an installer with folders", mz(0, 28) + header(0x1959, 0x6432, 1234, "C:\\VEXO"), 1, 28 + 88},
        {"header cut short", mz(0, 28) + good.substr(0, 87), 0, 0},
        {"MZ header cut short", std::string("MZ\0\0\0\0", 6), 0, 0},
        {"empty file", "", 0, 0},
        {"bare program: code after the table", mz(2, 28) + std::string(200, '\xCD'), 0, 0},
    };
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        vexo_test::write_file(dir / "SETUP.EXE", c.bytes);
        vexo::host::clear_drives();
        vexo::host::alias_file("SETUP.EXE", dir / "SETUP.EXE");
        vexo::payload_reader r;
        r.in.handle = -2;
        EXPECT_EQ(vexo::open_payload("SETUP.EXE", &r), c.found);
        ASSERT_GE(r.in.handle, 0);  // open even without a payload: the caller closes it
        if (c.found) {
            EXPECT_EQ(r.header.required_space, 1234);
            EXPECT_STREQ(r.header.default_dir, "C:\\VEXO");
            EXPECT_EQ(vexo::input_position(&r.in), c.position);
        }
        vexo::close_payload(&r);
    }
}

TEST(Payload, OpenOfAMissingFileGivesNoPayload) {
    vexo::host::clear_drives();
    vexo::payload_reader r;
    r.in.handle = 0;
    EXPECT_EQ(vexo::open_payload("C:\\NONE.EXE", &r), 0);
    EXPECT_EQ(r.in.handle, -1);
}

TEST(Payload, RecordsAreReadInTurnAndAShortOneReadsAsTheEnd) {
    TempDir dir;
    std::string bytes = fixture::record(40000, "VEXO.EXE", 1, 0x6C21, 0x2D96) +
                        fixture::record(0, "FILLED.TXT", 7, 0xFFFF, 0xFFFF) +
                        fixture::record(5, "CUT", 0, 0, 0).substr(0, 21);
    vexo_test::write_file(dir / "p", bytes);
    int16_t fd = (int16_t)open((dir / "p").c_str(), O_RDONLY);
    vexo::payload_input in;
    vexo::input_start(&in, fd, 0);
    vexo::file_record r;
    ASSERT_EQ(vexo::read_file_record(&in, &r), 1);
    EXPECT_EQ(r.size, 40000);
    EXPECT_STREQ(r.name, "VEXO.EXE");
    EXPECT_EQ(r.compressed, 1);
    EXPECT_EQ(r.stamp.ft_time, 0x6C21);
    EXPECT_EQ(r.stamp.ft_date, 0x2D96);
    ASSERT_EQ(vexo::read_file_record(&in, &r), 1);
    EXPECT_EQ(r.size, 0);  // size 0 ends the list whatever the other fields hold
    EXPECT_STREQ(r.name, "FILLED.TXT");
    EXPECT_EQ(vexo::read_file_record(&in, &r), 0);  // 21 of 22 bytes
    EXPECT_EQ(r.size, 0);
    EXPECT_EQ(r.name[0], 0);
    close(fd);
}

}  // namespace

namespace {

// The CRC-32 one bit at a time, straight from the polynomial: what the host's CRC
// (zlib's) must agree with, as DOS's table-driven one does in SERVICES.EXE.
uint32_t crc32_bitwise(const uint8_t *data, size_t count) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        c ^= data[i];
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? vexo::crc32_polynomial ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// The zip/gzip CRC-32: its check value, and the same result whatever the pieces the
// data comes in.
TEST(Crc32, CheckValueInAnyPieces) {
    const uint8_t digits[] = "123456789";
    EXPECT_EQ(vexo::crc32_add(0, digits, 9), 0xCBF43926u);
    EXPECT_EQ(vexo::crc32_add(0, digits, 0), 0u);
    std::string data = fixture::random_bytes(1000, 11);
    const uint8_t *p = (const uint8_t *)data.data();
    uint32_t whole = vexo::crc32_add(0, p, 1000);
    for (uint32_t cut : {1u, 3u, 4u, 5u, 999u}) EXPECT_EQ(vexo::crc32_add(vexo::crc32_add(0, p, cut), p + cut, 1000 - cut), whole) << cut;
}

// Every length from 0 to 70 from each of 16 starts, and a few long runs, against the
// bit-at-a-time CRC: whatever the CRC takes a block at a time, its start and the
// bytes after the blocks.
TEST(Crc32, AgreesWithTheBitwiseCrcAtAnyLengthAndAlignment) {
    std::string data = fixture::random_bytes(5000, 12);
    const uint8_t *p = (const uint8_t *)data.data();
    for (size_t start = 0; start < 16; ++start)
        for (size_t length = 0; length <= 70; ++length)
            ASSERT_EQ(vexo::crc32_add(0, p + start, (uint32_t)length), crc32_bitwise(p + start, length)) << start << " " << length;
    for (size_t length : {4093u, 4096u, 4999u}) EXPECT_EQ(vexo::crc32_add(0, p + 1, (uint32_t)length), crc32_bitwise(p + 1, length)) << length;
}

}  // namespace
