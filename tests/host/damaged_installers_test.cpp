// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The table of damaged installers (support/damaged_installers.h) through vexo-setup on
// a real terminal (tmux, 80 x 25): an installer of the sample product (or of the
// small tree with folders) whose program in front carries the locator, damaged as the row says, with drive C on a fresh
// folder. Damage and read errors are shown before the welcome screen and nothing is
// installed; bytes behind the installer's end and a trailer of a later version change
// nothing; damaged data stops the copying at its file. And every read and seek of the
// installer file failed in turn, through the same reader in `mkinstall test`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/damaged_installers.h"
#include "support/mz_stub.h"
#include "support/screens.h"
#include "support/test_support.h"
#include "support/tmux.h"
#include "support/tree_products.h"

using vexo_test::damage_case;
using vexo_test::seen;
using vexo_test::TempDir;
using vexo_test::Tmux;
using vexo_test::window_row_of;

namespace {

const auto quote = vexo_test::shell_quote;
const char *const sample_files[] = {"CONFIG.EXE", "README.TXT", "VEXO.DAT", "VEXO.EXE"};



// dir/SETUP.EXE: the sample product (or the small tree, in dir/product) behind a
// program of 40,000 bytes whose 64-byte header keeps the locator's place, as the DOS
// SETUP.EXE's does (the host runs the installer's own code whatever the program is);
// damaged as `c` says.
void build_damaged(const TempDir &dir, const damage_case &c) {
    vexo_test::write_file(dir / "stub.exe", vexo_test::mz_stub(0, 40000, 64));
    std::string product = vexo_test::source_path("samples/product");
    if (c.folders) {
        product = dir / "product";
        vexo_test::write_small_tree(product);
    }
    auto r = vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", dir / "SETUP.EXE", "--stub", dir / "stub.exe",
                             product});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string bytes = vexo_test::read_file(dir / "SETUP.EXE");
    if (c.damage) c.damage(&bytes);
    vexo_test::write_file(dir / "SETUP.EXE", bytes);
    std::filesystem::create_directories(dir / "c");
}

// vexo-setup on dir/SETUP.EXE with drive C on dir/c, its standard error in dir/err;
// under strace for a read error.
std::string command(const TempDir &dir, const damage_case &c) {
    std::string run = quote(vexo_test::vexo_setup_path()) + " --drive " + quote("C=" + (dir / "c")) +
                      " SETUP.EXE 2> err";
    if (!c.inject.empty()) {
        std::string own = std::filesystem::canonical(dir / "SETUP.EXE").string();
        std::string syscall = c.inject.substr(0, c.inject.find(':'));
        run = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -o /dev/null -P " +
              quote(own) + " -e trace=" + syscall + " -e inject=" + c.inject + " " + run;
    }
    return "cd " + quote(dir.path()) + " && " + run;
}

// Presses `key` once the pane shows `shows`; false (with a failure) when it did not.
bool at(const Tmux &t, const std::string &shows, const std::string &key) {
    if (!t.wait_for(shows)) {
        ADD_FAILURE() << "no \"" << shows << "\" in:\n" << t.text();
        return false;
    }
    t.keys({key});
    return true;
}

class DamagedInstaller : public testing::TestWithParam<damage_case> {};

TEST_P(DamagedInstaller, ShowsWhatBecameOfIt) {
    const damage_case &c = GetParam();
    if (!c.inject.empty() && !vexo_test::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    TempDir dir;
    build_damaged(dir, c);
    Tmux t(command(dir, c), 80, 25);
    const std::string welcome = window_row_of(vexo_test::welcome_screen(), 3);
    switch (c.outcome) {
    case seen::damaged:
    case seen::unreadable: {
        // The warning is the first screen: no welcome, no key typed before it.
        std::string what = c.outcome == seen::damaged ? "  The installation file is damaged."
                                                      : "  The installation file could not be read.";
        ASSERT_TRUE(t.wait_for(what.substr(2))) << t.text();
        EXPECT_EQ(window_row(t, 3), vexo_test::warning_heading);
        EXPECT_EQ(window_row(t, 5), what);
        EXPECT_EQ(window_row(t, 6), "  Nothing has been installed.");
        t.keys({"Enter"});
        EXPECT_EQ(t.wait_exit(), 3);
        EXPECT_TRUE(std::filesystem::is_empty(dir / "c"));
        break;
    }
    case seen::installs:
    case seen::stopped: {
        ASSERT_TRUE(at(t, welcome, "Enter"));
        ASSERT_TRUE(at(t, window_row_of(vexo_test::directory_screen("C:\\VEXO"), 3), "Enter"));
        ASSERT_TRUE(at(t, window_row_of(vexo_test::confirm_screen(), 4), "Enter"));
        if (c.outcome == seen::installs) {
            ASSERT_TRUE(at(t, window_row_of(vexo_test::final_screen(), 3), "Escape"));
            EXPECT_EQ(t.wait_exit(), 0);
            if (c.folders) vexo_test::expect_same_tree(dir / "product", dir / "c/VEXO");
            else
                for (const char *name : sample_files)
                EXPECT_EQ(vexo_test::read_file(dir / ("c/VEXO/" + std::string(name))),
                          vexo_test::read_file(vexo_test::source_path("samples/product/") + name))
                    << name;
            break;
        }
        ASSERT_TRUE(t.wait_for("The installation file is damaged.")) << t.text();
        EXPECT_EQ(window_row(t, 6), "  The installation has been stopped.");
        t.keys({"Enter"});
        EXPECT_EQ(t.wait_exit(), 3);
        // The files in front of the damaged one stay; it is removed, or never made.
        EXPECT_EQ(vexo_test::listing(dir / "c/VEXO"),
                  std::set<std::string>(std::begin(sample_files), std::begin(sample_files) + c.stops_at));
        break;
    }
    }
    // vexo-setup's note that the file holds no installation is for files without one.
    EXPECT_EQ(vexo_test::read_file(dir / "err"), "");
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedInstaller, testing::ValuesIn(vexo_test::damage_cases()),
                         [](const testing::TestParamInfo<damage_case> &info) { return info.param.name; });

}  // namespace

namespace {

// Each read and each seek of the installer file, in turn, made to fail (strace) while
// `mkinstall test` reads it with the installer's reader: a product of a text file and
// 100 KB of stored noise, so that the header, the footer, the trailer, the records and
// the data each come from reads of their own; behind a program with the locator and
// behind one without (whose footer is read where it lies). Every one ends in "could
// not be read" and status 1, never in "ok" or "holds no installer payload".
TEST(ReadErrors, EveryFailedReadOrSeekIsAReadError) {
    if (!vexo_test::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    for (bool located : {true, false}) {
        SCOPED_TRACE(located ? "with the locator" : "without it");
        TempDir dir;
        std::filesystem::create_directories(dir / "product");
        vexo_test::write_file(dir / "product/A.TXT", std::string(30000, 'a') + "tail");
        std::string noise;
        for (int i = 0; i < 100000; ++i) noise += (char)((i * 7919 + i / 13) & 0xFF);
        vexo_test::write_file(dir / "product/NOISE.DAT", noise);
        vexo_test::write_file(dir / "stub.exe", located ? vexo_test::mz_stub(0, 40000, 64) : vexo_test::mz_stub());
        auto b = vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", dir / "SETUP.EXE", "--stub",
                                 dir / "stub.exe", "--method", "auto", dir / "product"});
        ASSERT_EQ(b.status, 0) << b.err;
        std::string own = std::filesystem::canonical(dir / "SETUP.EXE").string();
        auto traced = [&](const std::string &options) {
            return vexo_test::run({"/bin/sh", "-c",
                                   "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -qq -P " +
                                       quote(own) + " " + options + " " + quote(vexo_test::mkinstall_path()) +
                                       " test " + quote(own)});
        };
        int reads = 0;  // by read and pread64
        for (const std::string syscall : {"read", "pread64", "lseek"}) {
            // How many there are, from a run that fails none.
            auto clean = traced("-o " + quote(dir / "trace") + " -e trace=" + syscall);
            ASSERT_EQ(clean.status, 0) << clean.err;
            std::string trace = vexo_test::read_file(dir / "trace");
            int calls = 0;
            for (size_t at = 0; (at = trace.find(syscall + "(", at)) != std::string::npos; ++at) ++calls;
            if (syscall == "lseek") EXPECT_GE(calls, 2);
            else reads += calls;
            for (int n = 1; n <= calls; ++n) {
                SCOPED_TRACE(syscall + " " + std::to_string(n) + " of " + std::to_string(calls));
                auto r = traced("-o /dev/null -e trace=" + syscall + " -e inject=" + syscall +
                                ":error=EIO:when=" + std::to_string(n));
                EXPECT_EQ(r.status, 1) << r.out << r.err;
                EXPECT_NE(r.err.find("could not be read"), std::string::npos) << r.err;
                EXPECT_EQ(r.out.find(" ok"), std::string::npos) << r.out;
            }
        }
        EXPECT_GE(reads, 4);
    }
}

}  // namespace

namespace {

// mkinstall writes the locator only where the program's header keeps its place (our
// own program's 64-byte header, or the locator of an installer given as the program),
// and `test` counts the bytes behind the installer's end, however many.
TEST(Locator, WrittenWhereTheProgramKeepsItsPlace) {
    TempDir dir;
    vexo_test::write_file(dir / "room.exe", vexo_test::mz_stub(0, 100, 64));
    vexo_test::write_file(dir / "small.exe", vexo_test::mz_stub(0, 100));
    auto build = [&](const std::string &stub, const std::string &out) {
        auto r = vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", dir / out, "--stub", dir / stub,
                                 vexo_test::source_path("samples/product/README.TXT")});
        EXPECT_EQ(r.status, 0) << r.err;
        return vexo_test::read_file(dir / out);
    };
    auto test = [&](const std::string &file) { return vexo_test::run({vexo_test::mkinstall_path(), "test", dir / file}); };
    const std::string magic = "VEXO-LOC";
    EXPECT_EQ(build("room.exe", "A.EXE").substr(32, 8), magic);
    // A header without the place keeps its bytes; the installer is read as one without.
    std::string small = build("small.exe", "B.EXE");
    std::string program = vexo_test::mz_stub(0, 100);
    EXPECT_EQ(small.substr(0, 24), program.substr(0, 24));  // all but the moved table's offset
    EXPECT_EQ(small.substr(26, 38), program.substr(26, 38));
    EXPECT_EQ(test("B.EXE").status, 0);
    // An installer as the program: its locator is replaced by the new installer's.
    build("A.EXE", "C.EXE");
    auto c = test("C.EXE");
    EXPECT_EQ(c.status, 0) << c.err;
    std::string appended = vexo_test::read_file(dir / "C.EXE") + std::string(16, 'x');
    vexo_test::write_file(dir / "D.EXE", appended);
    // Counted in full past 2 GiB and past 4 GiB (sparse tails).
    int64_t length = (int64_t)appended.size() - 16;
    for (int64_t behind : {(int64_t)16, (int64_t)5 << 29, ((int64_t)9 << 29) - 1}) {
        SCOPED_TRACE(behind);
        vexo_test::write_file(dir / "D.EXE", appended);
        ASSERT_EQ(truncate((dir / "D.EXE").c_str(), (off_t)(length + behind)), 0);
        auto d = test("D.EXE");
        EXPECT_EQ(d.status, 0) << d.err;
        EXPECT_NE(d.out.find(": " + std::to_string(behind) + " bytes behind the installer's end are not its own"),
                  std::string::npos)
            << d.out;
    }
    std::filesystem::remove(dir / "D.EXE");
}

}  // namespace
