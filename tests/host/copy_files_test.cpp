// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The copy loop on the headless console: files installed with their dates, the
// progress list and its scrolling, Esc between files, and the warning that stops the
// installation when a file cannot be installed or the payload is damaged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "front_end/copy_files.h"
#include "host/payload_fixture.h"
#include "payload/crc32.h"
#include "payload/payload.h"
#include "payload/reader.h"
#include "payload/trailer.h"
#include "platform/mz.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/test_hooks.h"
#include "support/mz_stub.h"
#include "support/test_support.h"

using namespace fixture;
using vexo_test::TempDir;
namespace h = vexo::host;

namespace {

// The DOS date and time the fixture records carry: 2025-01-01 12:00:00 local time.
time_t fixture_time() {
    struct tm t = {};
    t.tm_year = 125;
    t.tm_mday = 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return mktime(&t);
}

std::string name_of(int i) { return "FILE" + std::to_string(i) + ".TXT"; }

// A payload of `n` small files, FILE1.TXT to FILEn.TXT, stored and compressed by turns.
std::string files(int n) {
    std::string p;
    for (int i = 1; i <= n; ++i) {
        std::string data = text_bytes(100 + 50 * i, (uint32_t)i);
        p += i % 2 ? stored_file(name_of(i), data) : compressed_file(name_of(i), data);
    }
    return p;
}

class CopyFiles : public ::testing::Test {
protected:
    void SetUp() override { start(dest.path()); }

    // Drive C is `dir`, and the screen is the copying screen as the dialogue leaves it.
    static void start(const std::string &dir) {
        h::console_headless();
        h::clear_drives();
        std::string error;
        ASSERT_TRUE(h::map_drive('C', dir, &error)) << error;
        h::set_current_drive(2);
        vexo::_wscroll = 0;
        vexo::window(16, 6, 65, 20);
        vexo::textattr(0x1E);
        vexo::clrscr();
        vexo::cputs("\n\n  Installing...\r\n\n");
    }
    void TearDown() override {
        h::fail_malloc_after(-1);
        h::set_key_hook(nullptr);
        h::set_delay_hook(nullptr);
    }

    // Runs the copy loop on `payload`; a blocking key wait (the warning) is answered
    // with Enter after the screen is kept in `warning`.
    vexo::copy_outcome run(const std::string &payload) {
        vexo_test::write_file(source / "SETUP.EXE", payload);
        return run_written();
    }
    // The same on the payload already written.
    vexo::copy_outcome run_written() {
        set_hooks();
        vexo::payload_reader reader;
        vexo::reader_start(&reader, open_handle(source / "SETUP.EXE"), 0);
        vexo::copy_outcome outcome = vexo::copy_files(&reader);
        vexo::close_payload(&reader);
        return outcome;
    }
    // Runs the installer's check before the dialogue on the whole installer file
    // `bytes` and, when it passes, the copy loop; false when the check refused it.
    bool run_checked(const std::string &bytes, vexo::copy_outcome *outcome) {
        vexo_test::write_file(source / "SETUP.EXE", bytes);
        set_hooks();
        h::alias_file("SETUP.EXE", source / "SETUP.EXE");
        vexo::payload_reader reader;
        EXPECT_TRUE(vexo::open_payload("SETUP.EXE", &reader));
        bool passed = vexo::check_installer_file(&reader);
        if (passed) *outcome = vexo::copy_files(&reader);
        vexo::close_payload(&reader);
        return passed;
    }
    // The key wait answered with Enter, the screen kept at it and at the pause.
    void set_hooks() {
        h::set_key_hook([this](bool blocking) {
            if (!blocking) return;
            warning.clear();
            for (int row = 1; row <= 15; ++row) warning.push_back(window_row(row));
            h::push_keys({13});
        });
        h::set_delay_hook([this](unsigned) {
            at_pause = window_rows();
            h::push_text(type_at_pause);
        });
    }

    static std::string window_row(int row) { return h::row_text(5 + row, 16, 65); }
    static std::vector<std::string> window_rows() {
        std::vector<std::string> rows;
        for (int row = 1; row <= 15; ++row) rows.push_back(window_row(row));
        return rows;
    }
    std::string dest_file(const std::string &name) { return dest / name; }
    std::vector<std::string> dest_names() {
        std::vector<std::string> names;
        for (auto &e : std::filesystem::directory_iterator(dest.path())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dest, source;
    std::vector<std::string> warning;   // window rows at the warning's key wait
    std::vector<std::string> at_pause;  // window rows at the pause after a failure mark
    std::string type_at_pause;          // keys typed during that pause
};

TEST_F(CopyFiles, NoFilesEndsAtOnce) {
    EXPECT_EQ(run(end_record()), vexo::copy_finished);
    EXPECT_TRUE(dest_names().empty());
    EXPECT_EQ(vexo::wherey(), 5);
    EXPECT_EQ(window_row(5), "");
}

// Each file gets its data and its recorded date; an existing file is replaced.
TEST_F(CopyFiles, InstallsFilesWithTheirDates) {
    vexo_test::write_file(dest_file("OLD.DAT"), "an older version, longer than the new one");
    std::string big = text_bytes(50000, 9), random = random_bytes(20000, 10);
    std::string payload = stored_file("OLD.DAT", "new") + compressed_file("BIG.TXT", big) +
                          stored_file("RANDOM.BIN", random) + end_record() + "trailing bytes";
    EXPECT_EQ(run(payload), vexo::copy_finished);
    EXPECT_EQ(vexo_test::read_file(dest_file("OLD.DAT")), "new");
    EXPECT_TRUE(vexo_test::read_file(dest_file("BIG.TXT")) == big);
    EXPECT_TRUE(vexo_test::read_file(dest_file("RANDOM.BIN")) == random);
    for (const char *name : {"OLD.DAT", "BIG.TXT", "RANDOM.BIN"}) {
        struct stat st;
        ASSERT_EQ(stat(dest_file(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, fixture_time()) << name;
    }
    EXPECT_EQ(window_row(3), "  Installing...");
    EXPECT_EQ(window_row(5), "  OLD.DAT [ok]");
    EXPECT_EQ(window_row(6), "  BIG.TXT [ok]");
    EXPECT_EQ(window_row(7), "  RANDOM.BIN [ok]");
    EXPECT_EQ(vexo::wherey(), 8);
    EXPECT_EQ(vexo::wherex(), 1);
}

// The list stays on rows 5 to 11: from the seventh file on the oldest line moves off.
TEST_F(CopyFiles, ListScrolls) {
    struct {
        int files;
        int first_shown;  // the file listed on row 5
        int cursor_row;
    } cases[] = {{6, 1, 11}, {7, 2, 11}, {10, 5, 11}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.files);
        TempDir fresh;
        start(fresh.path());
        EXPECT_EQ(run(files(c.files) + end_record()), vexo::copy_finished);
        for (int row = 5; row <= 10; ++row)
            EXPECT_EQ(window_row(row), "  " + name_of(c.first_shown + row - 5) + " [ok]");
        EXPECT_EQ(window_row(11), "");
        EXPECT_EQ(window_row(3), "  Installing...");
        EXPECT_EQ(vexo::wherey(), c.cursor_row);
    }
}

// Waiting keys are read between files: Esc stops the installation after the file
// in hand, every other key is dropped.
TEST_F(CopyFiles, KeysBetweenFiles) {
    struct {
        const char *name;
        std::vector<uint16_t> typed_ahead;
        int esc_at_check;  // Esc arrives at this check for keys (1 after the first file), 0 never
        vexo::copy_outcome outcome;
        int installed;
    } cases[] = {
        {"other keys are dropped", {'x', 13, h::key_f1, ' '}, 0, vexo::copy_finished, 4},
        {"Esc typed ahead stops after the first file", {'x', 27, 'y'}, 0, vexo::copy_aborted, 1},
        {"an extended key whose second code is 27", {27 << 8}, 0, vexo::copy_aborted, 1},
        {"Esc during the second file", {}, 2, vexo::copy_aborted, 2},
        {"Esc during the last file", {}, 4, vexo::copy_aborted, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        start(fresh.path());
        for (uint16_t k : c.typed_ahead) h::push_keys({k});
        int checks = 0;
        int esc_at = c.esc_at_check;
        vexo_test::write_file(source / "SETUP.EXE", files(4) + end_record());
        h::set_key_hook([&](bool blocking) {
            if (!blocking && ++checks == esc_at) h::push_keys({27});
        });
        vexo::payload_reader reader;
        vexo::reader_start(&reader, open_handle(source / "SETUP.EXE"), 0);
        EXPECT_EQ(vexo::copy_files(&reader), c.outcome);
        vexo::close_payload(&reader);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(vexo_test::file_exists(fresh / name_of(i)), i <= c.installed) << name_of(i);
        if (c.outcome == vexo::copy_finished) {
            EXPECT_EQ(h::keys_left(), 0u);
        }
    }
}

// A name another program makes in another case between two files, while the copy
// loop looks for keys, is the one the next file of that name is written to.
TEST_F(CopyFiles, NameMadeInAnotherCaseBetweenTwoFiles) {
    vexo_test::write_file(source / "SETUP.EXE", files(4) + end_record());
    int checks = 0;
    h::set_key_hook([&](bool blocking) {
        if (blocking || ++checks != 1) return;
        EXPECT_EQ(vexo_test::run({"/bin/sh", "-c", "echo other > file2.txt; echo other > File4.Txt"}, dest.path()).status, 0);
    });
    vexo::payload_reader reader;
    vexo::reader_start(&reader, open_handle(source / "SETUP.EXE"), 0);
    EXPECT_EQ(vexo::copy_files(&reader), vexo::copy_finished);
    vexo::close_payload(&reader);
    EXPECT_EQ(dest_names(), (std::vector<std::string>{"FILE1.TXT", "FILE3.TXT", "File4.Txt", "file2.txt"}));
    EXPECT_EQ(vexo_test::read_file(dest_file("file2.txt")), text_bytes(200, 2));
    EXPECT_EQ(vexo_test::read_file(dest_file("File4.Txt")), text_bytes(300, 4));
}

// The destination folder moved away between two files, and something else put in its
// place: the files after go where the path now leads (a new folder of that name), or
// fail where it leads out of the drive; none follows the moved folder.
TEST_F(CopyFiles, DestinationReplacedBetweenTwoFiles) {
    struct replacement {
        const char *name;
        const char *command;                 // run in the drive's root after the first file
        std::vector<std::string> in_new;     // what DEST then holds
        vexo::copy_outcome outcome;
    };
    TempDir outside;
    const replacement cases[] = {
        {"a new folder", "mv DEST OLD && mkdir DEST", {"FILE2.TXT", "FILE3.TXT"}, vexo::copy_finished},
        {"a link out of the drive", "mv DEST OLD && ln -s \"$OUTSIDE\" DEST", {}, vexo::copy_failed},
    };
    for (const replacement &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir drive;
        start(drive.path());
        ASSERT_EQ(vexo::mkdir("\\DEST"), 0);
        ASSERT_EQ(vexo::chdir("\\DEST"), 0);
        vexo_test::write_file(source / "SETUP.EXE", files(3) + end_record());
        set_hooks();
        int checks = 0;
        h::set_key_hook([&](bool blocking) {
            if (blocking) return h::push_keys({13});  // the warning
            if (++checks != 1) return;
            std::string command = std::string("OUTSIDE='") + outside.path() + "'; " + c.command;
            EXPECT_EQ(vexo_test::run({"/bin/sh", "-c", command}, drive.path()).status, 0);
        });
        vexo::payload_reader reader;
        vexo::reader_start(&reader, open_handle(source / "SETUP.EXE"), 0);
        EXPECT_EQ(vexo::copy_files(&reader), c.outcome);
        vexo::close_payload(&reader);
        std::vector<std::string> in_new, in_old;
        for (auto &e : std::filesystem::directory_iterator(drive / "DEST")) in_new.push_back(e.path().filename());
        for (auto &e : std::filesystem::directory_iterator(drive / "OLD")) in_old.push_back(e.path().filename());
        std::sort(in_new.begin(), in_new.end());
        EXPECT_EQ(in_new, c.in_new);
        EXPECT_EQ(in_old, std::vector<std::string>{"FILE1.TXT"});
        EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    }
}

// A file that cannot be installed stops everything after it, with a warning that
// names it; the files before it stay.
TEST_F(CopyFiles, FileFailures) {
    vexo_test::write_file(dest_file("LOCKED.TXT"), "keep me");
    chmod(dest_file("LOCKED.TXT").c_str(), 0444);
    std::string payload = stored_file("FIRST.TXT", "one") + stored_file("LOCKED.TXT", "new") +
                          stored_file("LAST.TXT", "three") + end_record();
    type_at_pause = "x\r";  // typed before the warning: must not answer it
    EXPECT_EQ(run(payload), vexo::copy_failed);
    EXPECT_EQ(vexo_test::read_file(dest_file("FIRST.TXT")), "one");
    EXPECT_EQ(vexo_test::read_file(dest_file("LOCKED.TXT")), "keep me");
    EXPECT_FALSE(vexo_test::file_exists(dest_file("LAST.TXT")));
    ASSERT_EQ(at_pause.size(), 15u);
    EXPECT_EQ(at_pause[4], "  FIRST.TXT [ok]");
    EXPECT_EQ(at_pause[5], "  LOCKED.TXT [failed]");
    ASSERT_EQ(warning.size(), 15u);
    EXPECT_EQ(warning[2], "  WARNING !");
    EXPECT_EQ(warning[4], "  The file LOCKED.TXT could not be created.");
    EXPECT_EQ(warning[5], "  The installation has been stopped.");
    EXPECT_EQ(warning[7], "  Press Enter or ESC to end installation.");
    EXPECT_EQ(h::cell(18, 8) >> 8, 0x1F);  // the heading
    EXPECT_EQ(h::cell(18, 10) >> 8, 0x1E);  // the text
    EXPECT_EQ(h::cell(60, 10) >> 8, 0x1E);  // the rest of the window
}

// A name that is a character device in the destination (a driver's device on DOS) is
// damage: the device is not opened, nothing after it is installed.
TEST_F(CopyFiles, CharacterDeviceNameIsDamage) {
    if (geteuid() != 0) GTEST_SKIP() << "making a character device needs root";
    ASSERT_EQ(mknod(dest_file("EMMXXXX0").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // as /dev/null
    EXPECT_EQ(run(stored_file("FIRST.TXT", "one") + stored_file("EMMXXXX0", "data") +
                  stored_file("LAST.TXT", "three") + end_record()),
              vexo::copy_failed);
    EXPECT_EQ(vexo_test::read_file(dest_file("FIRST.TXT")), "one");
    EXPECT_FALSE(vexo_test::file_exists(dest_file("LAST.TXT")));
    EXPECT_EQ(at_pause[5], "  EMMXXXX0 [failed]");
    ASSERT_EQ(warning.size(), 15u);
    EXPECT_EQ(warning[4], "  The installation file is damaged.");
}

// A full disk: the file's data does not fit, and the warning says so.
TEST_F(CopyFiles, FullDisk) {
    std::string big = random_bytes(40000, 3);
    std::string payload = stored_file("SMALL.TXT", "x") + compressed_file("BIG.DAT", big) + end_record();
    vexo_test::write_file(source / "SETUP.EXE", payload);
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 30000;  // files grow no further: writes beyond fail as on a full disk
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    vexo::copy_outcome outcome = run_written();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(outcome, vexo::copy_failed);
    EXPECT_EQ(vexo_test::read_file(dest_file("SMALL.TXT")), "x");
    EXPECT_FALSE(vexo_test::file_exists(dest_file("BIG.DAT")));  // nothing half-written stays
    ASSERT_EQ(warning.size(), 15u);
    EXPECT_EQ(warning[4], "  The file BIG.DAT could not be written");
    EXPECT_EQ(warning[5], "  in full: the disk may be full or not ready.");
    EXPECT_EQ(at_pause[5], "  BIG.DAT [failed]");
}

// Each compressed file takes the decoder's table anew: the first is installed, the
// second finds no memory for it.
TEST_F(CopyFiles, NoMemoryForTheDecoder) {
    h::fail_malloc_after(1);
    EXPECT_EQ(run(compressed_file("FIRST.TXT", "first text") + compressed_file("PACKED.TXT", "packed text") +
                  end_record()),
              vexo::copy_failed);
    EXPECT_EQ(vexo_test::read_file(dest_file("FIRST.TXT")), "first text");
    ASSERT_EQ(warning.size(), 15u);
    EXPECT_EQ(warning[4], "  There is not enough memory to unpack");
    EXPECT_EQ(warning[5], "  the file PACKED.TXT.");
}

// A damaged payload stops the installation with the same warning whatever the damage,
// and nothing is created by a name that could reach outside the destination.
TEST_F(CopyFiles, DamagedPayloads) {
    std::string text = text_bytes(30000, 4), stream = lzw(text);
    std::string good = stored_file("GOOD.TXT", "fine");
    struct {
        const char *name;
        std::string rest;  // what follows the good file
        bool name_shown;   // the damaged file's line appears with a failure mark
    } cases[] = {
        {"LZW data cut short", record(30000, "CUT.TXT", 1) + stream.substr(0, stream.size() / 2), true},
        {"stored data cut short", record(30000, "CUT.TXT", 0) + "only this", true},
        {"a name with a path", stored_file("..\\EVIL.TXT", "x") + end_record(), false},
        {"a name with a drive", stored_file("D:EVIL.TXT", "x") + end_record(), false},
        {"a name with a slash", stored_file("../EVIL.TXT", "x") + end_record(), false},
        {"a device name", stored_file("CON", "x") + end_record(), false},
        {"a device name with an extension", stored_file("aux.txt", "x") + end_record(), false},
        {"the name ..", stored_file("..", "x") + end_record(), false},
        {"an empty name", stored_file("", "x") + end_record(), false},
        {"a name with a control code", stored_file("EVIL\x1B.TXT", "x") + end_record(), false},
        {"a name without its NUL", stored_file("ABCDEFGHIJKLM", "x") + end_record(), false},
        {"a negative size", record(-1, "NEG.TXT", 1) + stream + end_record(), false},
        {"no terminating record", "", false},
        {"a payload cut inside a record", end_record().substr(0, 10), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir outer;
        std::string inner = outer / "dest";
        std::filesystem::create_directory(inner);
        start(inner);
        at_pause.clear();
        EXPECT_EQ(run(good + c.rest), vexo::copy_failed);
        EXPECT_EQ(vexo_test::read_file(inner + "/GOOD.TXT"), "fine");
        EXPECT_FALSE(vexo_test::file_exists(inner + "/CUT.TXT"));  // removed: nothing half-written stays
        std::vector<std::string> outside;
        for (auto &e : std::filesystem::directory_iterator(outer.path())) outside.push_back(e.path().filename());
        EXPECT_EQ(outside, std::vector<std::string>{"dest"});
        ASSERT_EQ(warning.size(), 15u);
        EXPECT_EQ(warning[2], "  WARNING !");
        EXPECT_EQ(warning[4], "  The installation file is damaged.");
        EXPECT_EQ(warning[5], "  The installation has been stopped.");
        if (c.name_shown) {
            ASSERT_EQ(at_pause.size(), 15u);
            EXPECT_EQ(at_pause[5], "  CUT.TXT [failed]");
        } else {
            EXPECT_TRUE(at_pause.empty());  // nothing listed for a record that is not used
        }
    }
}

// An installer with checksums, damaged where only they show it: damage in the header,
// a record or the trailer is refused before anything is created; a file whose
// content fails its CRC-32 gets the failure mark and is removed, the files before it
// stay. Without a trailer, or with one cut short, the files install unchecked.
TEST_F(CopyFiles, ChecksumsFindDamage) {
    TempDir build;
    std::filesystem::create_directory(build / "product");
    vexo_test::write_file(build / "product/FIRST.TXT", "first");
    vexo_test::write_file(build / "product/SECOND.TXT", text_bytes(50000, 6));
    vexo_test::write_file(build / "product/THIRD.BIN", random_bytes(3000, 7));
    vexo_test::write_file(build / "stub.exe", vexo_test::mz_stub());
    vexo_test::Run b = vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", build / "SETUP.EXE", "--stub",
                                       build / "stub.exe", build / "product"});
    ASSERT_EQ(b.status, 0) << b.err;
    std::string good = vexo_test::read_file(build / "SETUP.EXE");
    auto u32 = [&](size_t at) { return vexo::get_u32((const uint8_t *)good.data() + at); };
    size_t payload = vexo::get_u16((const uint8_t *)good.data() + vexo::mz_relocation_table);
    size_t first = payload + vexo::install_header_size, second = first + vexo::file_record_size + 5;
    size_t trailer = good.size() - u32(good.size() - vexo::trailer_footer_size);
    size_t third = payload + u32(trailer + vexo::trailer_head_size + 2 * vexo::trailer_v2_entry_size);
    ASSERT_EQ(good.substr(third + vexo::file_record_name, 9), "THIRD.BIN");
    auto flipped = [&](size_t at, uint8_t bits) {
        std::string b = good;
        b[at] = (char)(b[at] ^ bits);
        return b;
    };
    // A sound trailer of a later version: its version raised and its own check made anew.
    std::string later = good;
    later[trailer + vexo::trailer_head_version] = (char)(vexo::trailer_version_known + 1);
    size_t check = good.size() - vexo::trailer_footer_size - vexo::trailer_check_size;
    vexo::put_u32((uint8_t *)&later[check], vexo::crc32_add(0, (const uint8_t *)later.data() + trailer, (uint32_t)(check - trailer)));
    const std::vector<std::string> all = {"FIRST.TXT", "SECOND.TXT", "THIRD.BIN"};
    struct {
        const char *name;
        std::string bytes;
        bool refused;                    // by the check, before anything is created
        vexo::copy_outcome outcome;      // otherwise
        std::vector<std::string> kept;
        const char *failed_line;         // the list's last line at the pause, or ""
    } cases[] = {
        {"sound", good, false, vexo::copy_finished, all, ""},
        {"no trailer", good.substr(0, trailer), false, vexo::copy_finished, all, ""},
        {"a trailer of a later version", later, false, vexo::copy_finished, all, ""},
        {"a byte of a stored file", flipped(third + vexo::file_record_size + 100, 0x04), false, vexo::copy_failed, {"FIRST.TXT", "SECOND.TXT"}, "  THIRD.BIN [failed]"},
        {"LZW data that still decodes", flipped(second + vexo::file_record_size, 0x01), false, vexo::copy_failed, {"FIRST.TXT"}, "  SECOND.TXT [failed]"},
        // A record that is not its copy in the trailer is found when the copying reaches it.
        {"a name", flipped(second + vexo::file_record_name + 5, 'D' ^ 'X'), false, vexo::copy_failed, {"FIRST.TXT"}, ""},
        {"a date", flipped(first + vexo::file_record_date, 0x01), false, vexo::copy_failed, {}, ""},
        {"the header", flipped(payload + vexo::install_header_default_dir + 3, 0x01), true, vexo::copy_failed, {}, ""},
        {"the trailer", flipped(trailer + vexo::trailer_head_size + vexo::trailer_v2_data_crc, 0x80), true, vexo::copy_failed, {}, ""},
        {"a trailer cut short", good.substr(0, good.size() - 5), false, vexo::copy_failed, all, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        start(fresh.path());
        warning.clear();
        at_pause.clear();
        vexo::copy_outcome outcome = vexo::copy_finished;
        EXPECT_EQ(run_checked(c.bytes, &outcome), !c.refused);
        if (!c.refused) {
            EXPECT_EQ(outcome, c.outcome);
        }
        std::vector<std::string> names;
        for (auto &e : std::filesystem::directory_iterator(fresh.path())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.kept);
        if (c.outcome == vexo::copy_finished) {
            EXPECT_TRUE(warning.empty());
            continue;
        }
        ASSERT_EQ(warning.size(), 15u);
        EXPECT_EQ(warning[2], "  WARNING !");
        EXPECT_EQ(warning[4], "  The installation file is damaged.");
        EXPECT_EQ(warning[5], c.refused ? "  Nothing has been installed." : "  The installation has been stopped.");
        if (*c.failed_line) {
            ASSERT_EQ(at_pause.size(), 15u);
            EXPECT_EQ(at_pause[4 + c.kept.size()], c.failed_line);
        }
    }
}

}  // namespace
