// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The payload reader over installers laid out so that records, stored files and LZW
// blocks straddle the 16,384-byte pieces in which it reads the file, in every way:
// each installer is installed with and without its checksums, and every file is
// compared byte for byte with its source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "host/payload_fixture.h"
#include "payload/crc32.h"
#include "payload/extract.h"
#include "payload/lzw_format.h"
#include "payload/reader.h"
#include "payload/trailer.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/test_hooks.h"
#include "platform/mz.h"
#include "support/test_support.h"
#include "trailer_write.h"

using namespace fixture;
using vexo_test::TempDir;

namespace {

// The payload starts at a page boundary, where the reader's first piece begins: the
// pieces then end at piece_end(1), piece_end(2), ... of the file.
enum { payload_start = 4096 };
int32_t piece_end(int k) { return payload_start + k * vexo::input_piece_max; }

// The part of a file that is placed.
enum anchor {
    record_at,     // its record's first byte
    data_at,       // its data's first byte
    first_block_end,  // the byte after its first LZW block
    next_at,       // the byte after its data: the next record's first
};

// A file of the payload, and where one of its parts must lie (0: anywhere).
struct placed_file {
    std::string name, data;
    bool compressed;
    anchor part;
    int32_t at;
};

// The payload's bytes, offset 0 being the file's first byte.
struct layout {
    std::string bytes;
    std::vector<mkinstall::trailer_file> files;
    std::vector<std::pair<std::string, std::string>> sources;  // name, content
};

// The CRC-32 of `size` bytes of `bytes` from `at`.
uint32_t crc_at(const std::string &bytes, size_t at, size_t size) {
    return vexo::crc32_add(0, (const uint8_t *)bytes.data() + at, (uint32_t)size);
}

// Appends one file, stored or compressed, recording it for the trailer.
void add_file(layout *l, const std::string &name, const std::string &data, bool compressed) {
    size_t at = l->bytes.size();
    l->bytes += compressed ? compressed_file(name, data) : stored_file(name, data);
    mkinstall::trailer_file entry = {(uint32_t)(at - payload_start), {}, crc_at(data, 0, data.size())};
    std::copy_n(l->bytes.begin() + (long)at, vexo::file_record_size, entry.record.begin());
    l->files.push_back(entry);
    l->sources.push_back({name, data});
}

// Where `part` lies from the file's record on.
size_t part_offset(const placed_file &f) {
    switch (f.part) {
    case record_at: return 0;
    case data_at: return vexo::file_record_size;
    case first_block_end: return vexo::file_record_size + lzw(f.data.substr(0, vexo::lzw_block_max)).size();
    case next_at: break;
    }
    return vexo::file_record_size + (f.compressed ? lzw(f.data).size() : f.data.size());
}

// The whole installer: an MZ header whose empty relocation table ends at
// payload_start, the install header, the files (a stored filler in front of a file
// moves its part to its place), the terminating record and the trailer.
std::string installer(const std::vector<placed_file> &files, layout *l, uint16_t version = vexo::trailer_version) {
    std::string mz(payload_start, '\0');
    mz[0] = 'M', mz[1] = 'Z';
    vexo::put_u16((uint8_t *)&mz[vexo::mz_relocation_table], payload_start);
    std::string header(vexo::install_header_size, '\0');
    vexo::put_u16((uint8_t *)&header[vexo::install_header_magic_1], vexo::payload_magic_1);
    vexo::put_u16((uint8_t *)&header[vexo::install_header_magic_2], vexo::payload_magic_2);
    header.replace(vexo::install_header_default_dir, 7, "C:\\VEXO");
    l->bytes = mz + header;
    int fillers = 0;
    for (const placed_file &f : files) {
        if (f.at != 0) {
            long gap = (long)f.at - (long)l->bytes.size() - (long)part_offset(f);
            EXPECT_TRUE(gap == 0 || gap > vexo::file_record_size) << f.name << ": no room for a filler";
            if (gap > vexo::file_record_size)
                add_file(l, "FILL" + std::to_string(++fillers) + ".DAT",
                         text_bytes((size_t)gap - vexo::file_record_size, (uint32_t)gap), false);
        }
        EXPECT_TRUE(f.at == 0 || l->bytes.size() + part_offset(f) == (size_t)f.at) << f.name;
        add_file(l, f.name, f.data, f.compressed);
    }
    l->bytes += end_record();
    mkinstall::trailer_facts facts = {(uint32_t)(l->bytes.size() - payload_start),
                                      crc_at(l->bytes, payload_start, vexo::install_header_size),
                                      crc_at(l->bytes, l->bytes.size() - vexo::file_record_size, vexo::file_record_size)};
    std::vector<uint8_t> trailer = mkinstall::trailer_bytes(facts, l->files, version);
    return l->bytes + std::string(trailer.begin(), trailer.end());
}

// Installs `bytes` with the reader into a fresh drive C, as the copy loop does, and
// compares every file with its source.
void install_and_compare(const std::string &bytes, const layout &l, bool checked) {
    TempDir dir;
    vexo_test::write_file(dir / "SETUP.EXE", bytes);
    std::filesystem::create_directory(dir / "c");
    vexo::host::clear_drives();
    std::string error;
    ASSERT_TRUE(vexo::host::map_drive('C', dir / "c", &error)) << error;
    vexo::host::alias_file("SETUP.EXE", dir / "SETUP.EXE");
    vexo::payload_reader r;
    ASSERT_TRUE(vexo::open_payload("SETUP.EXE", &r));
    ASSERT_EQ(vexo::check_payload(&r, vexo::transfer_buffer, vexo::transfer_buffer_size), vexo::result_ok);
    EXPECT_EQ(r.checksums, checked ? vexo::checksums_in_use : vexo::checksums_none);
    vexo::payload_result next;
    size_t installed = 0;
    while ((next = vexo::next_file(&r)) == vexo::result_ok) {
        EXPECT_EQ(r.has_crc, checked);
        ASSERT_EQ(vexo::install_file(&r, r.record.name), vexo::result_ok) << r.record.name;
        ++installed;
    }
    EXPECT_EQ(next, vexo::result_end);
    EXPECT_EQ(vexo::input_position(&r.in), (int32_t)l.bytes.size());
    vexo::close_payload(&r);
    ASSERT_EQ(installed, l.sources.size());
    for (const auto &source : l.sources)
        EXPECT_TRUE(vexo_test::read_file(dir / ("c/" + source.first)) == source.second) << source.first;
}

struct straddle_case {
    const char *name;
    std::vector<placed_file> files;
};

TEST(Reader, ItemsStraddlingThePieces) {
    std::string text = text_bytes(50000, 1), random = random_bytes(16384, 2) + text_bytes(3000, 3);
    ASSERT_GT(lzw(random.substr(0, 16384)).size(), (size_t)vexo::input_piece_max + 10);  // a block longer than a piece
    const int32_t b1 = piece_end(1), b2 = piece_end(2);
    const straddle_case cases[] = {
        {"a record split over two pieces", {{"SPLIT.TXT", "split", false, record_at, b1 - 10}}},
        {"a record ending on a piece's last byte", {{"ENDS.TXT", "ends", false, data_at, b1}}},
        {"a record starting on a piece's first byte", {{"STARTS.TXT", "starts", false, record_at, b1}}},
        {"an LZW block ending on a piece's last byte", {{"BLOCKS.TXT", text, true, first_block_end, b1}}},
        {"an LZW block ending one byte into a piece", {{"BLOCKS.TXT", text, true, first_block_end, b1 + 1}}},
        {"an LZW block ending one byte before a piece's end", {{"BLOCKS.TXT", text, true, first_block_end, b1 - 1}}},
        {"an LZW file starting on a piece's first byte", {{"FIRST.TXT", text, true, data_at, b1}}},
        {"an LZW block across three pieces", {{"RANDOM.BIN", random, true, data_at, b1 - 10}}},
        {"a stored file of exactly 16,384 bytes on a piece", {{"PIECE.BIN", random.substr(0, 16384), false, data_at, b1}}},
        {"a stored file of exactly 16,384 bytes across pieces",
         {{"PIECE.BIN", random.substr(0, 16384), false, data_at, b1 - 5000}}},
        {"a stored file ending on a piece's last byte", {{"STORED.TXT", text.substr(0, 9000), false, next_at, b1}}},
        {"stored data longer than two pieces", {{"LONG.BIN", random + random, false, data_at, b1 - 3}}},
        {"the terminating record split over two pieces", {{"LAST.TXT", "last", false, next_at, b1 - 7}}},
        {"the terminating record ending on a piece's last byte", {{"LAST.TXT", "last", false, next_at, b1 - 22}}},
        {"records on both sides of two piece ends",
         {{"A.TXT", "a", false, record_at, b1 - 11}, {"B.TXT", text, true, record_at, b2 - 3}, {"C.TXT", "c", false, record_at, 0}}},
    };
    for (const straddle_case &c : cases) {
        layout l;
        std::string whole = installer(c.files, &l);
        for (bool checked : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (checked ? ", checked" : ", without checksums"));
            install_and_compare(checked ? whole : l.bytes, l, checked);
        }
        // A trailer of version 1, as earlier builders wrote it, checks the same.
        layout l1;
        SCOPED_TRACE(std::string(c.name) + ", a trailer of version 1");
        install_and_compare(installer(c.files, &l1, vexo::trailer_version_records), l1, true);
    }
}

// `count` one-byte stored files F0.TXT, F1.TXT, ...
std::vector<placed_file> many_files(int count) {
    std::vector<placed_file> files;
    for (int i = 0; i < count; ++i)
        files.push_back({"F" + std::to_string(i) + ".TXT", std::string(1, (char)('a' + i % 26)), false, record_at, 0});
    return files;
}

// The trailer as DOS reads it (no heap: the host's fails), and as the host does,
// held whole. Read through half the transfer buffer, 8,192 bytes (272 entries of
// version 2, 680 of version 1) at a time, with the names' table in the other half
// (256 names a pass): with 273 files a piece's end splits an entry, with 1,100 the
// names take five passes; an entry at a time for the walk.
TEST(Reader, TrailersLongerThanAPiece) {
    for (bool held : {false, true}) {
        for (uint16_t version : {vexo::trailer_version_records, vexo::trailer_version_copies}) {
            for (int count : {272, 273, 681, 1100}) {
                SCOPED_TRACE(std::to_string(count) + " files, version " + std::to_string(version) +
                             (held ? ", held whole" : ", read in pieces"));
                layout l;
                std::string bytes = installer(many_files(count), &l, version);
                if (!held) vexo::host::fail_malloc_after(0);
                install_and_compare(bytes, l, true);
                vexo::host::fail_malloc_after(-1);
            }
        }
    }
}

}  // namespace

// Where a walk through `bytes` ends, as the copy loop walks it (data unpacked to
// /dev/null), after check_payload gave *checked; mkinstall's list walks on after
// damage the same way. The position never passes the file's end.
vexo::payload_result walk_end(const std::string &bytes, vexo::payload_result *checked) {
    TempDir dir;
    vexo_test::write_file(dir / "SETUP.EXE", bytes);
    vexo::host::alias_file("SETUP.EXE", dir / "SETUP.EXE");
    vexo::payload_reader r;
    EXPECT_TRUE(vexo::open_payload("SETUP.EXE", &r));
    *checked = vexo::check_payload(&r, vexo::transfer_buffer, vexo::transfer_buffer_size);
    int16_t sink = (int16_t)::open("/dev/null", O_WRONLY);
    vexo::payload_result next;
    while ((next = vexo::next_file(&r)) == vexo::result_ok || next == vexo::result_bad_crc) {
        next = vexo::unpack_file(&r, sink);
        if (next != vexo::result_ok && next != vexo::result_bad_crc) break;
    }
    EXPECT_LE(vexo::input_position(&r.in), (int32_t)bytes.size());
    ::close(sink);
    vexo::close_payload(&r);
    return next;
}

// Trailers that lie with values near the limits of 32-bit offsets and lengths, their
// own CRC-32 made anew (and a record's where a record lies), so that only the checks
// behind the CRCs can find them: each is found before any data is read, and a walk
// that goes on regardless (as mkinstall's list does) stops at the lie, with no sum of
// an offset and a position overflowing on the way (the sanitizer build aborts on one).
TEST(Reader, TrailersLyingNearTheLimits) {
    layout l;
    std::string text = text_bytes(40000, 4);
    std::string good = installer({{"A.TXT", "alpha", false, record_at, 0},
                                  {"B.TXT", text, true, record_at, 0},
                                  {"C.TXT", "gamma", false, record_at, 0}},
                                 &l);
    trailer_place t = trailer_of(good);
    auto entry = [&](int index, int field) { return t.start + vexo::trailer_head_size + index * vexo::trailer_v2_entry_size + field; };
    size_t record_b = payload_start + vexo::install_header_size + vexo::file_record_size + 5;
    enum seal { none, trailer, record_a, record_b_seal };
    struct lie {
        const char *name;
        size_t at;
        uint32_t value;
        seal sealed;
        vexo::payload_result checked, walked;
    } lies[] = {
        {"the first record's offset near 2^31", entry(0, vexo::trailer_v2_record_offset), 0x7FFFFFF0, trailer, vexo::result_record_out_of_place, vexo::result_file_misplaced},
        {"a record's offset 2^31 - 1", entry(1, vexo::trailer_v2_record_offset), 0x7FFFFFFF, trailer, vexo::result_record_out_of_place, vexo::result_file_misplaced},
        {"a record's offset 2^31", entry(1, vexo::trailer_v2_record_offset), 0x80000000, trailer, vexo::result_record_out_of_place, vexo::result_file_misplaced},
        {"a record's offset 2^32 - 1", entry(2, vexo::trailer_v2_record_offset), 0xFFFFFFFF, trailer, vexo::result_record_out_of_place, vexo::result_file_misplaced},
        {"a record's offset of minus a record", entry(2, vexo::trailer_v2_record_offset), (uint32_t)-vexo::file_record_size, trailer, vexo::result_record_out_of_place, vexo::result_file_misplaced},
        {"a count of 2^32 - 1", t.start + vexo::trailer_head_count, 0xFFFFFFFF, trailer, vexo::result_trailer_head, vexo::result_end},
        {"a count whose entries wrap 32 bits", t.start + vexo::trailer_head_count, 0x15555556, trailer, vexo::result_trailer_head, vexo::result_end},
        {"a payload length of 2^31 - 1", t.start + vexo::trailer_head_payload_length, 0x7FFFFFFF, trailer, vexo::result_trailer_head, vexo::result_end},
        {"a payload length of 2^32 - 1", t.start + vexo::trailer_head_payload_length, 0xFFFFFFFF, trailer, vexo::result_trailer_head, vexo::result_end},
        {"a trailer length of 2^31 - 1", good.size() - vexo::trailer_footer_size, 0x7FFFFFFF, none, vexo::result_trailer_length, vexo::result_end},
        {"a trailer length of 2^31", good.size() - vexo::trailer_footer_size, 0x80000000, none, vexo::result_trailer_length, vexo::result_end},
        {"a trailer length of 2^32 - 1", good.size() - vexo::trailer_footer_size, 0xFFFFFFFF, none, vexo::result_trailer_length, vexo::result_end},
        {"a stored file's size 2^31 - 1", payload_start + vexo::install_header_size, 0x7FFFFFFF, record_a, vexo::result_record_out_of_place, vexo::result_data_short},
        {"a stored file's size -2^31", payload_start + vexo::install_header_size, 0x80000000, record_a, vexo::result_bad_size, vexo::result_bad_size},
        {"an LZW file's size 2^31 - 1", record_b, 0x7FFFFFFF, record_b_seal, vexo::result_ok, vexo::result_bad_code},
    };
    for (const lie &c : lies) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        set_u32(&bytes, c.at, c.value);
        if (c.sealed != none) reseal_trailer(&bytes, payload_start, c.sealed == record_a ? 0 : c.sealed == record_b_seal ? 1 : -1);
        vexo::payload_result checked;
        vexo::payload_result walked = walk_end(bytes, &checked);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(walked, c.walked);
    }
}

// A trailer whose count leaves out the files behind a compressed one, resealed so that
// it holds together: without a locator the compressed file's data would have to run
// to the terminating record, further than its size lets LZW data run (12 bits a
// byte at most), so the check refuses it before anything is installed. Where the data
// could reach that far, only the walk can tell (and stops there).
TEST(Reader, ATrailerThatLeavesOutFilesIsDamage) {
    layout l;
    std::string bytes = installer({{"SMALL.TXT", "aaaaaaaaaaaaaaaa", true, record_at, 0},
                                   {"BIG.DAT", random_bytes(2000, 3), false, record_at, 0}},
                                  &l);
    mkinstall::trailer_facts facts = {(uint32_t)(l.bytes.size() - payload_start),
                                      crc_at(l.bytes, payload_start, vexo::install_header_size),
                                      crc_at(l.bytes, l.bytes.size() - vexo::file_record_size, vexo::file_record_size)};
    std::vector<uint8_t> trailer = mkinstall::trailer_bytes(facts, {l.files[0]});
    TempDir dir;
    vexo_test::write_file(dir / "SETUP.EXE", l.bytes + std::string(trailer.begin(), trailer.end()));
    vexo::host::clear_drives();
    vexo::host::alias_file("SETUP.EXE", dir / "SETUP.EXE");
    vexo::payload_reader r;
    ASSERT_TRUE(vexo::open_payload("SETUP.EXE", &r));
    EXPECT_EQ(vexo::check_payload(&r, vexo::transfer_buffer, vexo::transfer_buffer_size), vexo::result_end_differs);
    vexo::close_payload(&r);
}

// Two files of one name are found before the welcome screen, wherever they lie: both
// among the names the first pass of the table holds, the second behind them, or both
// behind them (a later pass).
TEST(Reader, ANameMetTwiceIsDamage) {
    const std::pair<size_t, size_t> twins[] = {{3, 5}, {3, 1090}, {600, 1090}, {1098, 1099}};
    for (bool held : {false, true}) {
        for (const auto &twin : twins) {
            SCOPED_TRACE(std::to_string(twin.first) + " and " + std::to_string(twin.second) +
                         (held ? ", held whole" : ", read in pieces"));
            std::vector<placed_file> files = many_files(1100);
            files[twin.second].name = files[twin.first].name;
            layout l;
            std::string bytes = installer(files, &l);
            vexo::payload_result checked;
            if (!held) vexo::host::fail_malloc_after(0);
            walk_end(bytes, &checked);
            vexo::host::fail_malloc_after(-1);
            EXPECT_EQ(checked, vexo::result_name_twice);
        }
    }
}


// The check before the welcome screen reads the trailer alone, through its own handle:
// the payload's input holds what it held after the header (nothing more is read and it
// is not moved), for the installer with the header and its first piece, and the one
// whose files fill many pieces; held whole or read as DOS reads it.
TEST(Reader, TheCheckReadsTheTrailerAlone) {
    for (bool held : {false, true}) {
        for (int count : {3, 3000}) {
            SCOPED_TRACE(std::to_string(count) + (held ? " files, held whole" : " files, read in pieces"));
            std::vector<placed_file> files = many_files(count);
            files.push_back({"BIG.BIN", random_bytes(70000, 5), false, record_at, 0});
            layout l;
            std::string bytes = installer(files, &l);
            TempDir dir;
            vexo_test::write_file(dir / "SETUP.EXE", bytes);
            vexo::host::alias_file("SETUP.EXE", dir / "SETUP.EXE");
            vexo::payload_reader r;
            ASSERT_TRUE(vexo::open_payload("SETUP.EXE", &r));
            const vexo::payload_input before = r.in;
            if (!held) vexo::host::fail_malloc_after(0);
            EXPECT_EQ(vexo::check_payload(&r, vexo::transfer_buffer, vexo::transfer_buffer_size), vexo::result_ok);
            vexo::host::fail_malloc_after(-1);
            EXPECT_EQ(r.in.at, before.at);
            EXPECT_EQ(r.in.filled, before.filled);
            EXPECT_EQ(r.in.next, before.next);
            EXPECT_FALSE(r.in.moved);  // no read where the records lie
            vexo::close_payload(&r);
        }
    }
}
