// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Disk sets on the host: a 3 MB product split into 1.44 MB disks, installed through
// the dialogue from drive A with the disks changed in its folder at each request (as a
// person changes floppies), read by mkinstall list, test and extract, and refused or
// asked for again when a disk is missing, another set's or damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "front_end/dialogue.h"
#include "payload/disk_set.h"
#include "payload/reader.h"
#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/host/test_hooks.h"
#include "support/disk_sets.h"
#include "support/mz_stub.h"
#include "support/screens.h"
#include "support/test_support.h"
#include "support/tree_products.h"

namespace h = vexo::host;
namespace fs = std::filesystem;
using vexo_test::read_file;
using vexo_test::TempDir;
using vexo_test::write_file;

namespace {

const uint16_t enter = 13, esc = 27;

// A product, its installer and its set, made once for all the tests here; `other` is
// another product's set of the same disks, for a foreign disk.
struct made_set {
    TempDir dir;
    std::string product = dir / "product", set = dir / "set", other = dir / "other";
    int disks = 0;

    made_set() {
        vexo_test::write_set_product(product);
        write_file(dir / "stub.exe", vexo_test::mz_stub(0, 30000, 64));
        build(product, dir / "SETUP.EXE", {"--default-dir", "C:\\VEXO"});
        disks = vexo_test::split_set(dir / "SETUP.EXE", 1440, set);
        // Another product: the same with one more file.
        fs::copy(product, dir / "other-product");
        write_file(dir / "other-product/OTHER.TXT", "another product\r\n");
        fs::create_directories(dir / "other-build");
        build(dir / "other-product", dir / "other-build/SETUP.EXE", {});
        vexo_test::split_set(dir / "other-build/SETUP.EXE", 1440, other);
    }
    void build(const std::string &from, const std::string &to, std::vector<std::string> options) {
        // A program with room for the locator, which a set needs (the build without DOS
        // has no program built in).
        std::vector<std::string> argv = {vexo_test::mkinstall_path(), "build", "-o", to, "--stub", dir / "stub.exe",
                                         "--method", "auto"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(from);
        vexo_test::Run r = vexo_test::run(argv);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The installer's name on disk 1 and the volume file of disk n.
    std::string volume(const std::string &root, int n) const {
        return root + "/DISK" + std::to_string(n) + "/" + (n == 1 ? "SETUP.EXE" : "SETUP.00" + std::to_string(n));
    }
};

const made_set &the_set() {
    static made_set *s = new made_set;
    return *s;
}

// The window's 15 rows, trailing blanks cut.
vexo_test::window_rows window() {
    vexo_test::window_rows rows;
    for (int y = 1; y <= 15; ++y) rows.push_back(h::row_text(5 + y, 16, 65));
    return rows;
}

// The disk a screen asks for (0: none).
int disk_asked(const vexo_test::window_rows &rows) {
    for (const std::string &row : rows)
        if (row.rfind("  Please insert disk ", 0) == 0) return std::stoi(row.substr(21));
    return 0;
}

// What the person at the machine does when disk `wanted` is asked for the `times`th
// time: puts a disk in the drive's folder (or does something else to it) and gives a
// key.
using disk_hand = std::function<uint16_t(int wanted, int times, const std::string &drive)>;

struct set_run {
    vexo::dialogue_outcome outcome;
    std::vector<int> asked;                        // each disk asked for, in turn
    std::vector<vexo_test::window_rows> screens;  // the window at each request
    std::vector<vexo_test::window_rows> waits;    // at every wait
};

// Runs the dialogue on A:\SETUP.EXE, drive A being dir/a and C dir/c: Enter on every
// screen but the disks' (the hand's answer) and the final one (Esc). With `as_dos`,
// malloc fails until the welcome screen: the check reads the trailer as DOS does and
// keeps a set's entries outside the heap.
set_run run_set(const TempDir &dir, const disk_hand &hand, bool as_dos = false) {
    h::console_headless();
    h::clear_drives();
    fs::create_directories(dir / "c");
    fs::create_directories(dir / "a");
    std::string error;
    EXPECT_TRUE(h::map_drive('A', dir / "a", &error)) << error;
    EXPECT_TRUE(h::map_drive('C', dir / "c", &error)) << error;
    h::set_current_drive(2);
    h::force_free_bytes(1LL << 30);
    set_run r;
    std::map<int, int> times;
    h::set_key_hook([&](bool blocking) {
        if (!blocking) return;
        h::fail_malloc_after(-1);
        vexo_test::window_rows rows = window();
        r.waits.push_back(rows);
        int disk = disk_asked(rows);
        if (disk) {
            r.asked.push_back(disk);
            r.screens.push_back(rows);
            h::push_keys({hand(disk, ++times[disk], dir / "a")});
        } else {
            h::push_keys({rows == vexo_test::final_screen() ? esc : enter});
        }
    });
    vexo::payload_reader reader;
    EXPECT_TRUE(vexo::open_payload("A:\\SETUP.EXE", &reader));
    if (as_dos) h::fail_malloc_after(0);
    r.outcome = vexo::run_dialogue(&reader);
    vexo::close_payload(&reader);
    h::set_key_hook(nullptr);
    h::fail_malloc_after(-1);
    h::force_free_bytes(-1);
    return r;
}

// The hand of a person who puts in each disk asked for.
uint16_t right_disk(int wanted, int, const std::string &drive) {
    vexo_test::put_disk(the_set().set, wanted, drive);
    return enter;
}

// Each later disk asked for once, in order, then every file installed.
void expect_whole_install(const TempDir &dir, const set_run &r) {
    EXPECT_EQ(r.outcome, vexo::dialogue_finished);
    std::vector<int> in_order;
    for (int n = 2; n <= the_set().disks; ++n) in_order.push_back(n);
    EXPECT_EQ(r.asked, in_order);
    vexo_test::expect_same_tree(the_set().product, dir / "c/VEXO");
}

TEST(DiskSet, SplitsIntoFullDisksThatPutBackTogetherAreThePayload) {
    const made_set &s = the_set();
    ASSERT_EQ(s.disks, 3);
    // Every disk but the last as full as a 1.44 MB floppy's 2,847 clusters allow.
    for (int n = 1; n < s.disks; ++n) {
        uint64_t used = 0;
        for (const std::string &f : vexo_test::disk_files(s.set, n)) used += (fs::file_size(f) + 511) / 512 * 512;
        EXPECT_EQ(used, 2847u * 512) << "disk " << n;
    }
    // The same bytes again from the same installer.
    TempDir again;
    ASSERT_EQ(vexo_test::split_set(s.dir / "SETUP.EXE", 1440, again / "set"), s.disks);
    for (int n = 1; n <= s.disks; ++n)
        EXPECT_EQ(read_file(s.volume(again / "set", n)), read_file(s.volume(s.set, n))) << "disk " << n;
}

TEST(DiskSet, InstallsWithEachDiskAskedForOnceInOrder) {
    for (bool as_dos : {false, true}) {
        SCOPED_TRACE(as_dos ? "the trailer read as DOS reads it" : "the trailer held whole");
        TempDir dir;
        vexo_test::put_disk(the_set().set, 1, dir / "a");
        set_run r = run_set(dir, right_disk, as_dos);
        expect_whole_install(dir, r);
        ASSERT_FALSE(r.screens.empty());
        EXPECT_EQ(r.screens[0], vexo_test::disk_screen("2 of 3", "A:"));
    }
}

TEST(DiskSet, NothingIsAskedWhenEveryVolumeIsAtHand) {
    TempDir dir;
    vexo_test::put_all_disks(the_set().set, the_set().disks, dir / "a");
    set_run r = run_set(dir, right_disk);
    EXPECT_TRUE(r.asked.empty());
    EXPECT_EQ(r.outcome, vexo::dialogue_finished);
    vexo_test::expect_same_tree(the_set().product, dir / "c/VEXO");
}

// A wrong disk put in first gives a warning naming the disk wanted; the right one then
// goes on where the copying stood.
struct wrong_disk_case {
    const char *name;
    std::function<void(const std::string &drive)> put;  // what is put in instead of disk 2
    std::vector<std::string> warning;
};

TEST(DiskSet, AWrongDiskIsNamedAndAskedForAgain) {
    const made_set &s = the_set();
    const wrong_disk_case cases[] = {
        {"disk 3 for disk 2", [&](const std::string &a) { vexo_test::put_disk(s.set, 3, a); },
         {"  Disk 2 of 3 is not in drive A:."}},
        {"another set's disk 2", [&](const std::string &a) { vexo_test::put_disk(s.other, 2, a); },
         {"  The disk in drive A: is not one of", "  this product's disks."}},
        {"disk 3 renamed as disk 2",
         [&](const std::string &a) {
             vexo_test::put_disk(s.set, 3, a);
             fs::rename(a + "/SETUP.003", a + "/SETUP.002");
         },
         {"  The disk in drive A: is not disk 2."}},
        {"a damaged volume header",
         [&](const std::string &a) {
             vexo_test::put_disk(s.set, 2, a);
             std::string v = read_file(a + "/SETUP.002");
             v[20] ^= 1;  // the disk's number, under the header's CRC-32
             write_file(a + "/SETUP.002", v);
         },
         {"  Disk 2 of 3 in drive A: is damaged."}},
        {"a volume cut short",
         [&](const std::string &a) {
             vexo_test::put_disk(s.set, 2, a);
             fs::resize_file(a + "/SETUP.002", fs::file_size(a + "/SETUP.002") - 1);
         },
         {"  Disk 2 of 3 in drive A: is damaged."}},
    };
    for (const wrong_disk_case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        vexo_test::put_disk(s.set, 1, dir / "a");
        set_run r = run_set(dir, [&](int wanted, int times, const std::string &drive) {
            if (wanted == 2 && times == 1) c.put(drive);
            else right_disk(wanted, times, drive);
            return enter;
        });
        EXPECT_EQ(r.asked, (std::vector<int>{2, 2, 3}));
        ASSERT_GE(r.screens.size(), 2u);
        EXPECT_EQ(r.screens[1], vexo_test::wrong_disk_screen(c.warning, "2 of 3", "A:"));
        expect_whole_install(dir, {r.outcome, {2, 3}, {}, {}});
    }
}

TEST(DiskSet, EscAtTheRequestEndsTheInstallationAndRemovesTheFileCutShort) {
    TempDir dir;
    vexo_test::put_disk(the_set().set, 1, dir / "a");
    set_run r = run_set(dir, [](int wanted, int times, const std::string &drive) {
        return wanted == 3 ? esc : right_disk(wanted, times, drive);
    });
    EXPECT_EQ(r.outcome, vexo::dialogue_finished);
    EXPECT_EQ(r.asked, (std::vector<int>{2, 3}));
    // Whatever is installed is whole; the file the disk ended in is not there.
    size_t whole = 0;
    for (const auto &entry : fs::directory_iterator(dir / "c/VEXO")) {
        std::string name = entry.path().filename();
        EXPECT_EQ(read_file(entry.path()), read_file(the_set().product + "/" + name)) << name;
        ++whole;
    }
    EXPECT_GT(whole, 0u);
    EXPECT_LT(whole, vexo_test::listing(the_set().product).size());
}

TEST(DiskSet, ADestinationOnTheDrivesOwnDisksIsRefused) {
    TempDir dir;
    vexo_test::put_disk(the_set().set, 1, dir / "a");
    h::console_headless();
    h::clear_drives();
    std::string error;
    fs::create_directories(dir / "c");
    ASSERT_TRUE(h::map_drive('A', dir / "a", &error)) << error;
    ASSERT_TRUE(h::map_drive('C', dir / "c", &error)) << error;
    h::set_current_drive(2);
    // Welcome, the directory changed to A:\VEXO, then Esc on the warning.
    std::vector<std::vector<uint16_t>> answers = {{enter}, {h::key_home, 'A', h::key_delete, enter}, {esc}};
    std::vector<vexo_test::window_rows> waits;
    h::set_key_hook([&](bool blocking) {
        if (!blocking || waits.size() >= answers.size()) return;
        waits.push_back(window());
        for (uint16_t k : answers[waits.size() - 1]) h::push_keys({k});
    });
    vexo::payload_reader reader;
    ASSERT_TRUE(vexo::open_payload("A:\\SETUP.EXE", &reader));
    vexo::dialogue_outcome outcome = vexo::run_dialogue(&reader);
    vexo::close_payload(&reader);
    h::set_key_hook(nullptr);
    EXPECT_EQ(outcome, vexo::dialogue_finished);
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.back(), vexo_test::source_drive_warning_screen("A:"));
    EXPECT_EQ(vexo_test::listing(dir / "a"), (std::set<std::string>{"SETUP.EXE"}));
}

// ---- mkinstall ---------------------------------------------------------------------

TEST(DiskSet, MkinstallReadsASetAndNamesAVolumeMissingOrForeign) {
    const made_set &s = the_set();
    TempDir dir;
    vexo_test::put_all_disks(s.set, s.disks, dir / "all");
    vexo_test::Run test = vexo_test::run({vexo_test::mkinstall_path(), "test", dir / "all/SETUP.EXE"});
    EXPECT_EQ(test.status, 0) << test.err;
    vexo_test::Run list = vexo_test::run({vexo_test::mkinstall_path(), "list", dir / "all/SETUP.EXE"});
    EXPECT_NE(list.out.find("Disks:             3 (a disk set)"), std::string::npos) << list.out;
    vexo_test::Run extract =
        vexo_test::run({vexo_test::mkinstall_path(), "extract", dir / "all/SETUP.EXE", dir / "out"});
    ASSERT_EQ(extract.status, 0) << extract.err;
    vexo_test::expect_same_tree(s.product, dir / "out");

    struct {
        const char *name;
        std::function<void()> change;
        std::string said;
    } cases[] = {
        {"missing", [&] { fs::remove(dir / "all/SETUP.003"); }, "SETUP.003: is missing (disk 3 of 3)"},
        {"another set's", [&] { fs::copy_file(s.other + "/DISK3/SETUP.003", dir / "all/SETUP.003"); },
         "SETUP.003: is another set's volume (disk 3 of 3)"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        vexo_test::Run r = vexo_test::run({vexo_test::mkinstall_path(), "test", dir / "all/SETUP.EXE"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // The file on the disk that could not be had is not read, not damaged.
        EXPECT_EQ(r.out.find("damaged"), std::string::npos) << r.out;
        vexo_test::Run l = vexo_test::run({vexo_test::mkinstall_path(), "list", dir / "all/SETUP.EXE"});
        EXPECT_NE(l.out.find(" unread "), std::string::npos) << l.out;
        EXPECT_EQ(l.out.find("damaged"), std::string::npos) << l.out;
    }
}

}  // namespace
