// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// DOS file, drive and directory services over the host's drive map: paths and their
// case, "..", read-only files, dates, free space, drives and their own directories.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "front_end/prepare_directory.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/test_hooks.h"
#include "support/test_support.h"

namespace h = vexo::host;
using vexo_test::TempDir;

namespace {

class DosServices : public ::testing::Test {
protected:
    TempDir c, d;
    void SetUp() override {
        h::clear_drives();
        std::string error;
        ASSERT_TRUE(h::map_drive('C', c.path(), &error)) << error;
        ASSERT_TRUE(h::map_drive('d', d.path(), &error)) << error;
        h::set_current_drive(2);
        ::mkdir((c / "Games").c_str(), 0755);
        ::mkdir((c / "Games/Prod").c_str(), 0755);
        vexo_test::write_file(c / "Games/ReadMe.txt", "hello");
    }
};

TEST_F(DosServices, PathsMatchExistingNamesWithoutCaseAndStayInTheDrive) {
    struct { const char *dos; std::string host; } cases[] = {
        {"C:\\GAMES\\PROD", c / "Games/Prod"},
        {"c:/games/readme.TXT", c / "Games/ReadMe.txt"},
        {"\\GAMES\\NEW", c / "Games/NEW"},            // a new name as given
        {"C:\\..\\..\\GAMES", c / "Games"},             // ".." stops at the root
        {"C:\\GAMES\\PROD\\..\\..\\..\\X", c / "X"},
        {"GAMES\\.\\PROD", c / "Games/Prod"},           // relative to C's directory (root)
        {"D:FILE", d / "FILE"},
        {"E:\\X", ""},                                  // no such drive
        {"", ""},
    };
    for (auto &k : cases) EXPECT_EQ(h::host_path(k.dos), k.host) << k.dos;
}

// What another program does in the drive's folders between two of the installer's
// calls is seen at the next: a name it made in another case is the one written, a
// name it took away or renamed is made afresh (in capitals, as DOS makes names), and
// a folder it renamed and made again (with the one beneath) is the new one. The same with every folder read at
// each look.
TEST_F(DosServices, NamesMadeBehindTheInstallersBackAreFound) {
    struct {
        const char *name;
        const char *before;  // made through the DOS services first: the folders are read
        std::string other;   // then the other program's shell command, in drive C's folder
        const char *dos;     // created next
        std::string host;    // the file that gets it
    } cases[] = {
        {"a file in another case", "C:\\GAMES\\A.TXT", "echo other > Games/b.txt", "C:\\GAMES\\B.TXT", c / "Games/b.txt"},
        {"a file renamed away", "C:\\GAMES\\A.TXT", "mv Games/A.TXT Games/old", "C:\\GAMES\\a.txt", c / "Games/A.TXT"},
        {"a file renamed away and made in another case", "C:\\GAMES\\A.TXT", "mv Games/A.TXT Games/old; echo x > Games/a.Txt", "C:\\GAMES\\A.TXT", c / "Games/a.Txt"},
        {"a file removed and made in another case", "C:\\GAMES\\A.TXT", "rm Games/A.TXT; echo x > Games/a.Txt", "C:\\GAMES\\A.TXT", c / "Games/a.Txt"},
        {"a folder made again in another case", "C:\\GAMES\\A.TXT", "mv Games old; mkdir GAMES", "C:\\GAMES\\B.TXT", c / "GAMES/B.TXT"},
        {"the folder above made again", "C:\\GAMES\\PROD\\A.TXT", "mv Games old; mkdir -p games/pROD", "C:\\GAMES\\PROD\\B.TXT", c / "games/pROD/B.TXT"},
        {"a folder moved into its place", "C:\\GAMES\\A.TXT", "mkdir -p n/x; echo x > n/x/b.TXT; rm -r Games; mv n/x gAMES", "C:\\GAMES\\B.TXT", c / "gAMES/b.TXT"},
    };
    for (bool index : {true, false}) {
        h::index_folders(index);
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(k.name) + (index ? "" : ", read at each look"));
            for (auto &e : std::filesystem::directory_iterator(c.path())) std::filesystem::remove_all(e.path());
            std::filesystem::create_directories(c / "Games/Prod");
            int16_t fd = vexo::_creat(k.before, 0);
            ASSERT_GE(fd, 0);
            vexo::_close(fd);
            ASSERT_EQ(vexo_test::run({"/bin/sh", "-c", k.other}, c.path()).status, 0);
            fd = vexo::_creat(k.dos, 0);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(vexo::_write(fd, "ours", 4), 4);
            vexo::_close(fd);
            EXPECT_EQ(vexo_test::read_file(k.host), "ours");
            EXPECT_EQ(h::host_path(k.dos), k.host);
        }
    }
    h::index_folders(true);
}

// Indexed with the program's own changes only (mkinstall's extraction): a name that
// was there at the first look is found in its case, a file or folder the program made
// or removed is followed, and another program's name made after that look is not seen
// (a second file is made beside it, as tar would).
TEST_F(DosServices, AnIndexOfOwnChangesFollowsTheProgramsOwnNames) {
    for (auto &e : std::filesystem::directory_iterator(c.path())) std::filesystem::remove_all(e.path());
    std::filesystem::create_directories(c / "Games");
    vexo_test::write_file(c / "Games/ReadMe.txt", "theirs");
    h::index_own_changes_only(true);
    auto make = [](const char *dos) {
        int16_t fd = vexo::_creat(dos, 0);
        EXPECT_GE(fd, 0) << dos;
        EXPECT_EQ(vexo::_write(fd, "ours", 4), 4);
        vexo::_close(fd);
    };
    make("C:\\GAMES\\README.TXT");
    EXPECT_EQ(vexo_test::read_file(c / "Games/ReadMe.txt"), "ours");
    EXPECT_EQ(vexo::unlink("C:\\GAMES\\README.TXT"), 0);
    make("C:\\GAMES\\README.TXT");  // made afresh, in capitals
    EXPECT_TRUE(std::filesystem::exists(c / "Games/README.TXT"));
    EXPECT_FALSE(std::filesystem::exists(c / "Games/ReadMe.txt"));
    ASSERT_EQ(vexo::mkdir("C:\\GAMES\\NEW"), 0);
    make("C:\\games\\new\\a.txt");
    EXPECT_EQ(vexo_test::read_file(c / "Games/NEW/A.TXT"), "ours");
    vexo_test::write_file(c / "Games/b.txt", "theirs");
    make("C:\\GAMES\\B.TXT");
    EXPECT_EQ(vexo_test::read_file(c / "Games/b.txt"), "theirs");
    EXPECT_EQ(vexo_test::read_file(c / "Games/B.TXT"), "ours");
    h::index_own_changes_only(false);
}

TEST_F(DosServices, EachDriveKeepsItsOwnCurrentDirectory) {
    EXPECT_EQ(vexo::getdisk(), 2);
    EXPECT_EQ(vexo::chdir("games\\prod"), 0);
    EXPECT_EQ(h::current_dos_directory(), "C:\\Games\\Prod");
    ASSERT_EQ(vexo::mkdir("D:\\SUB"), 0);
    EXPECT_EQ(vexo::chdir("D:\\SUB"), 0);  // D's directory changes, C stays current
    EXPECT_EQ(vexo::getdisk(), 2);
    EXPECT_EQ(h::current_dos_directory(), "C:\\Games\\Prod");
    vexo::setdisk(3);
    EXPECT_EQ(vexo::getdisk(), 3);
    EXPECT_EQ(h::current_dos_directory(), "D:\\SUB");
    vexo::setdisk(7);  // H: is not mapped: nothing changes
    EXPECT_EQ(vexo::getdisk(), 3);
    vexo::setdisk(2);
    EXPECT_EQ(h::host_path("NEW.TXT"), c / "Games/Prod/NEW.TXT");
    EXPECT_EQ(vexo::chdir(".."), 0);
    EXPECT_EQ(vexo::chdir(".."), 0);
    EXPECT_EQ(vexo::chdir(".."), 0);  // at the root already
    EXPECT_EQ(h::current_dos_directory(), "C:\\");
}

// Directory names DOS refuses to create are refused on the host too.
TEST_F(DosServices, MkdirRefusesWhatDosRefuses) {
    struct { const char *name; int result; } cases[] = {
        {"A\x01" "B", -1}, {"A\x7F", -1}, {"CON", -1}, {"con.x", -1}, {"LPT1", -1}, {"CLOCK$", -1},
        {"A B", -1}, {"A|B", -1}, {"A,B", -1}, {"A.B.C", -1}, {".HIDDEN", -1},
        {"GOOD.EXT", 0}, {"CONFIG", 0}, {"A_B~1", 0}, {"\x82T\xE9", -1}, {"EVIL.", -1},
    };
    for (auto &k : cases) {
        EXPECT_EQ(vexo::mkdir(k.name), k.result) << k.name;
        EXPECT_EQ(vexo_test::file_exists(c / k.name), k.result == 0) << k.name;
    }
}

TEST_F(DosServices, DirectoryFailures) {
    EXPECT_EQ(vexo::chdir("\\GAMES\\README.TXT"), -1);  // a file
    EXPECT_EQ(vexo::chdir("\\NONE"), -1);
    EXPECT_EQ(vexo::mkdir("\\GAMES"), -1);  // exists
    EXPECT_EQ(vexo::mkdir("\\NONE\\SUB"), -1);
    EXPECT_EQ(vexo::mkdir("Q:\\X"), -1);
    EXPECT_EQ(vexo::_open("\\GAMES", vexo::access_read), -1);  // a directory is no file
    EXPECT_EQ(vexo::_creat("\\GAMES", vexo::attribute_archive), -1);
}

TEST_F(DosServices, FilesAreWrittenReadAndPositioned) {
    int16_t out = vexo::_creat("\\GAMES\\DATA.BIN", vexo::attribute_archive);
    ASSERT_GE(out, 0);
    EXPECT_EQ(vexo::_write(out, "0123456789", 10), 10);
    EXPECT_EQ(vexo::lseek(out, 4, vexo::seek_start), 4);  // the new file is read/write
    char two[2];
    EXPECT_EQ(vexo::_read(out, two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "45");
    EXPECT_EQ(vexo::tell(out), 6);
    EXPECT_EQ(vexo::_close(out), 0);
    int16_t in = vexo::_open("\\games\\data.bin", vexo::access_read);
    ASSERT_GE(in, 0);
    char buffer[32] = {'x', 'y'};
    EXPECT_EQ(vexo::_read(in, buffer, 32), 10);
    EXPECT_EQ(vexo::_read(in, buffer, 32), 0);  // end of file: nothing moved
    EXPECT_EQ(buffer[0], '0');
    EXPECT_EQ(vexo::lseek(in, -3, vexo::seek_end), 7);
    EXPECT_EQ(vexo::_write(in, "z", 1), -1);  // opened read-only
    vexo::_close(in);
    EXPECT_EQ(vexo::_open("\\GAMES\\MISSING", vexo::access_read), -1);
    EXPECT_EQ(vexo::_read(-1, buffer, 1), -1);
    EXPECT_EQ(vexo::_close(-1), -1);
}

TEST_F(DosServices, ReadOnlyFileCannotBeReplaced) {
    vexo_test::write_file(c / "LOCKED.TXT", "keep");
    chmod((c / "LOCKED.TXT").c_str(), 0444);
    EXPECT_EQ(vexo::_creat("\\LOCKED.TXT", vexo::attribute_archive), -1);  // also as root
    EXPECT_EQ(vexo_test::read_file(c / "LOCKED.TXT"), "keep");
    vexo::ftime stamp = {0, 0};
    EXPECT_EQ(vexo::_write(-1, "x", 1), -1);  // what a caller then does fails harmlessly
    EXPECT_EQ(vexo::setftime(-1, &stamp), -1);
    // Created with the read-only attribute, the file is still written through its handle.
    int16_t h1 = vexo::_creat("\\NEW.TXT", vexo::attribute_read_only | vexo::attribute_archive);
    ASSERT_GE(h1, 0);
    EXPECT_EQ(vexo::_write(h1, "abc", 3), 3);
    vexo::_close(h1);
    EXPECT_EQ(vexo::_creat("\\NEW.TXT", vexo::attribute_archive), -1);
}

// _creat where the name exists makes a new file in its place: another hard link of
// the old file, or the file a symbolic link names, keeps its content. What DOS would
// not replace (a read-only file, above) and nodes that are no file stay as they are.
TEST_F(DosServices, CreatMakesANewFileWhereANameExists) {
    TempDir outside;
    const std::string name = c / "Games/README.TXT", victim = outside / "victim";
    struct {
        const char *what;
        std::function<void()> make;  // puts something at C:\GAMES\README.TXT
        bool replaced;
    } cases[] = {
        {"a file", [&] { vexo_test::write_file(name, "older"); }, true},
        {"a hard link to a file outside", [&] { std::filesystem::remove(name); std::filesystem::create_hard_link(victim, name); }, true},
        {"a link to a file outside", [&] { std::filesystem::remove(name); std::filesystem::create_symlink(victim, name); }, true},
        {"a dangling link", [&] { std::filesystem::remove(name); std::filesystem::create_symlink(outside / "none", name); }, true},
        {"a FIFO", [&] { std::filesystem::remove(name); mkfifo(name.c_str(), 0644); }, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        vexo_test::write_file(victim, "victim");
        k.make();
        int16_t out = vexo::_creat("\\GAMES\\README.TXT", vexo::attribute_archive);
        EXPECT_EQ(out >= 0, k.replaced);
        vexo::_write(out, "new", 3);
        vexo::_close(out);
        EXPECT_EQ(vexo_test::read_file(victim), "victim");
        EXPECT_FALSE(vexo_test::file_exists(outside / "none"));
        struct stat st;
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        if (k.replaced) {
            EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1);
            EXPECT_EQ(vexo_test::read_file(name), "new");
        } else {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
    }
}

// _creat never creates a file over the installer's own file, noted at start: not by
// its own name, in another case or by another path, nor by another hard link; also
// when the installer lies outside the drives (an alias). The file stays as it was. A
// symbolic link to it, or a copy of it, is only a name or another file: replaced.
TEST_F(DosServices, CreatRefusesTheInstallersOwnFile) {
    TempDir outside;
    const std::string inside = c / "Games/SETUP.EXE", beyond = outside / "setup.exe";
    for (const std::string &own : {inside, beyond}) {
        SCOPED_TRACE(own);
        vexo_test::write_file(own, "MZ the installer");
        ASSERT_EQ(link(own.c_str(), (c / "Games/COPY.EXE").c_str()), 0);
        ASSERT_EQ(symlink(own.c_str(), (c / "Games/LINK.EXE").c_str()), 0);
        vexo_test::write_file(c / "Games/TWIN.EXE", "MZ the installer");
        std::string self = own == inside ? "C:\\GAMES\\SETUP.EXE" : "SETUP.EXE";
        if (own == beyond) h::alias_file(self, own);
        h::note_own_file(self.c_str());
        struct {
            const char *name;
            bool refused;
        } cases[] = {
            {"\\GAMES\\SETUP.EXE", own == inside}, {"games\\setup.exe", own == inside},
            {"C:\\GAMES\\PROD\\..\\SETUP.EXE", own == inside}, {"\\GAMES\\COPY.EXE", true},
            {"\\GAMES\\LINK.EXE", false}, {"\\GAMES\\TWIN.EXE", false},
        };
        for (const auto &k : cases) {
            SCOPED_TRACE(k.name);
            int16_t out = vexo::_creat(k.name, vexo::attribute_archive);
            EXPECT_EQ(out == -1, k.refused);
            vexo::_write(out, "new", 3);
            vexo::_close(out);
            EXPECT_EQ(vexo_test::read_file(own), "MZ the installer");
        }
        EXPECT_EQ(vexo_test::read_file(c / "Games/LINK.EXE"), "new");  // a file in the link's place
        for (const char *name : {"Games/SETUP.EXE", "Games/COPY.EXE", "Games/LINK.EXE", "Games/TWIN.EXE"})
            std::filesystem::remove(c / name);
        std::filesystem::remove(beyond);
    }
}

// unlink removes a file inside its drive's folder, found without regard to case; not
// a read-only file, a directory or anything outside the drive.
TEST_F(DosServices, UnlinkRemovesOnlyFilesInTheDrive) {
    TempDir outside;
    h::clear_drives();
    std::string error;
    ASSERT_TRUE(h::map_drive('C', c / "Games", &error)) << error;
    vexo_test::write_file(c / "Games/LOCKED.TXT", "keep");
    chmod((c / "Games/LOCKED.TXT").c_str(), 0444);
    vexo_test::write_file(c / "ReadMe.txt", "above the drive");
    ASSERT_EQ(symlink((c / "ReadMe.txt").c_str(), (c / "Games/LINK.TXT").c_str()), 0);
    EXPECT_EQ(vexo::unlink("C:\\README.TXT"), 0);
    EXPECT_FALSE(vexo_test::file_exists(c / "Games/ReadMe.txt"));
    EXPECT_EQ(vexo::unlink("C:\\README.TXT"), -1);               // gone
    EXPECT_EQ(vexo::unlink("C:\\..\\README.TXT"), -1);            // ".." stops at the drive's root
    EXPECT_EQ(vexo::unlink("\\LOCKED.TXT"), -1);
    EXPECT_EQ(vexo::unlink("\\PROD"), -1);                       // a directory
    EXPECT_EQ(vexo::unlink("\\LINK.TXT"), -1);                   // not a DOS file
    EXPECT_EQ(vexo::unlink("E:\\X"), -1);
    EXPECT_EQ(vexo_test::read_file(c / "ReadMe.txt"), "above the drive");
    EXPECT_EQ(vexo_test::read_file(c / "Games/LOCKED.TXT"), "keep");
    EXPECT_TRUE(std::filesystem::is_directory(c / "Games/Prod"));
}

TEST_F(DosServices, SetftimeGivesTheLocalDosTimeAsModificationTime) {
    struct { int year, month, day, hour, minute, second; } stamps[] = {
        {1980, 1, 1, 0, 0, 0}, {1994, 6, 22, 13, 33, 2}, {2026, 12, 22, 23, 59, 58}, {2107, 12, 31, 23, 59, 58}};
    for (auto s : stamps) {
        int16_t f = vexo::_creat("\\DATED.TXT", vexo::attribute_archive);
        ASSERT_GE(f, 0);
        vexo::_write(f, "x", 1);
        vexo::ftime stamp = {(uint16_t)(s.hour << 11 | s.minute << 5 | s.second / 2),
                             (uint16_t)((s.year - 1980) << 9 | s.month << 5 | s.day)};
        EXPECT_EQ(vexo::setftime(f, &stamp), 0);
        vexo::_close(f);
        struct stat st;
        ASSERT_EQ(stat((c / "DATED.TXT").c_str(), &st), 0);
        struct tm t;
        localtime_r(&st.st_mtime, &t);
        EXPECT_EQ(t.tm_year + 1900, s.year);
        EXPECT_EQ(t.tm_mon + 1, s.month);
        EXPECT_EQ(t.tm_mday, s.day);
        EXPECT_EQ(t.tm_hour, s.hour);
        EXPECT_EQ(t.tm_min, s.minute);
        EXPECT_EQ(t.tm_sec, s.second);
    }
}

// The zone is taken once, not at every file: the time set still follows daylight
// saving time, in summer and in winter, and the hour that comes twice in autumn is
// taken the first time (in daylight saving time): always the same moment, where
// mktime's choice depends on what it was asked before.
TEST_F(DosServices, SetftimeFollowsDaylightSavingTime) {
    const char *old_tz = getenv("TZ");
    std::string kept = old_tz ? old_tz : "";
    struct { const char *zone; int year, month, day, hour, minute, dst; } cases[] = {
        {"Europe/Berlin", 2024, 7, 1, 12, 0, 1},    {"Europe/Berlin", 2024, 1, 15, 12, 0, 0},
        {"Europe/Berlin", 2024, 10, 27, 2, 30, 1},  {"America/New_York", 2024, 11, 3, 1, 30, 1},
        {"America/New_York", 1995, 4, 2, 3, 0, 1},  {"Australia/Lord_Howe", 2024, 4, 7, 1, 45, 1},
        {"Asia/Kolkata", 2001, 3, 4, 5, 6, 0},
    };
    for (auto k : cases) {
        setenv("TZ", k.zone, 1);
        tzset();
        int16_t f = vexo::_creat("\\ZONED.TXT", vexo::attribute_archive);
        ASSERT_GE(f, 0);
        vexo::ftime stamp = {(uint16_t)(k.hour << 11 | k.minute << 5),
                             (uint16_t)((k.year - 1980) << 9 | k.month << 5 | k.day)};
        EXPECT_EQ(vexo::setftime(f, &stamp), 0);
        vexo::_close(f);
        struct stat st;
        ASSERT_EQ(stat((c / "ZONED.TXT").c_str(), &st), 0);
        struct tm t;
        localtime_r(&st.st_mtime, &t);
        EXPECT_EQ(std::vector<int>({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_isdst}),
                  std::vector<int>({k.year, k.month, k.day, k.hour, k.minute, k.dst}))
            << k.zone;
    }
    if (old_tz) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(DosServices, FreeSpaceInTheFourSixteenBitFields) {
    struct statvfs fs;
    ASSERT_EQ(statvfs(c.path().c_str(), &fs), 0);
    double real_kb = (double)fs.f_bavail * fs.f_frsize / 1024;
    vexo::dfree df;
    vexo::getdfree(0, &df);
    double kb = (double)df.df_avail * df.df_sclus * df.df_bsec / 1024;
    EXPECT_EQ(df.df_bsec, 512);
    EXPECT_LE(df.df_avail, df.df_total);
    if (real_kb < 1e9) {
        EXPECT_NEAR(kb, real_kb, df.df_sclus / 2.0 + real_kb * 0.001);
    }
    struct { long long bytes; uint16_t avail, sclus; } forced[] = {
        {1024 * 1024, 2048, 1}, {0, 0, 1}, {1LL << 40, 0xFFFF, 0x8000}};
    for (auto f : forced) {
        h::force_free_bytes(f.bytes);
        vexo::getdfree(3, &df);  // 3 is C
        EXPECT_EQ(df.df_avail, f.avail) << f.bytes;
        EXPECT_EQ(df.df_sclus, f.sclus) << f.bytes;
    }
    h::force_free_bytes(-1);
    vexo::getdfree(9, &df);  // I: not mapped
    EXPECT_EQ(df.df_sclus, 0xFFFF);
}

TEST_F(DosServices, ExeclRunsOnlyAnExistingProgramInTheCurrentDirectory) {
    std::string ran;
    h::set_exec_stub([&](const std::string &file) { ran = file; return 0; });
    EXPECT_EQ(vexo::execl("CONFIG.EXE", "CONFIG.EXE", (const char *)0), -1);  // missing
    vexo_test::write_file(c / "Games/config.exe", "#!/bin/sh\n");
    vexo::chdir("\\GAMES");
    EXPECT_EQ(vexo::execl("CONFIG.EXE", "CONFIG.EXE", (const char *)0), -1);  // not executable
    chmod((c / "Games/config.exe").c_str(), 0755);
    EXPECT_EQ(vexo::execl("CONFIG.EXE", "CONFIG.EXE", (const char *)0), 0);
    EXPECT_EQ(ran, c / "Games/config.exe");
    // A DOS program (either signature) is never run: -1, and the user is told why.
    for (const char *signature : {"MZ", "ZM"}) {
        ran.clear();
        vexo_test::write_file(c / "Games/config.exe", std::string(signature) + std::string(62, '\0'));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(vexo::execl("CONFIG.EXE", "CONFIG.EXE", (const char *)0), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "vexo-setup: CONFIG.EXE is a DOS program, which cannot run here; run it under DOS\n");
        EXPECT_EQ(ran, "");
    }
    h::set_exec_stub(nullptr);
}

// Every file and folder below `root`: relative path, kind, size and contents, so that
// any change shows.
std::map<std::string, std::string> snapshot(const std::string &root) {
    std::map<std::string, std::string> seen;
    for (auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string name = entry.path().string().substr(root.size());
        if (entry.is_symlink()) seen[name] = "link " + std::filesystem::read_symlink(entry).string();
        else if (entry.is_directory()) seen[name] = "dir";
        else seen[name] = "file " + vexo_test::read_file(entry.path());
    }
    return seen;
}

// A drive folder with links to outside folders and files, at every depth of the
// destination and in the file's name: installing there changes nothing outside,
// whether paths go through openat2 or the walk that older kernels get.
TEST(DriveLinks, NothingOutsideTheDriveChanges) {
    struct link { const char *at, *to; };  // to: "@" stands for the outside folder
    struct {
        const char *what;
        std::vector<link> links;
        const char *destination, *file;
    } cases[] = {
        {"destination is a link", {{"VEXO", "@"}}, "C:\\VEXO", "A.TXT"},
        {"relative link", {{"VEXO", "../outside"}}, "C:\\VEXO", "A.TXT"},
        {"link at depth 2", {{"GAMES/VEXO", "@/sub"}}, "C:\\GAMES\\VEXO", "A.TXT"},
        {"link at depth 3, relative", {{"A/B/C", "../../../outside/sub"}}, "C:\\A\\B\\C\\D", "A.TXT"},
        {"link in another case", {{"prod", "@"}}, "C:\\PROD\\SUB", "A.TXT"},
        {"file name is a link to a file", {{"VEXO/VICTIM.TXT", "@/VICTIM.TXT"}}, "C:\\VEXO", "VICTIM.TXT"},
        {"file name is a dangling link", {{"VEXO/NEW.TXT", "@/NEW.TXT"}}, "C:\\VEXO", "NEW.TXT"},
        {"file name in another case", {{"VEXO/victim.txt", "@/VICTIM.TXT"}}, "C:\\VEXO", "VICTIM.TXT"},
        {"link in the root to the root above", {{"UP", ".."}}, "C:\\UP\\outside", "VICTIM.TXT"},
    };
    for (bool walk : {false, true}) {
        for (auto &k : cases) {
            TempDir top;
            std::string drive = top / "drive", outside = top / "outside";
            std::filesystem::create_directories(drive + "/VEXO");
            std::filesystem::create_directories(drive + "/GAMES");
            std::filesystem::create_directories(drive + "/A/B");
            std::filesystem::create_directories(outside + "/sub");
            vexo_test::write_file(outside + "/VICTIM.TXT", "keep");
            for (auto &l : k.links) {
                std::string to = l.to[0] == '@' ? outside + (l.to + 1) : l.to;
                std::filesystem::remove(drive + "/" + l.at);
                std::filesystem::create_symlink(to, drive + "/" + l.at);
            }
            auto before = snapshot(outside);
            h::clear_drives();
            h::resolve_by_walk(walk);
            std::string error;
            ASSERT_TRUE(h::map_drive('C', drive, &error)) << error;
            h::set_current_drive(2);
            vexo::prepare_directory(k.destination);
            int16_t out = vexo::_creat(k.file, vexo::attribute_archive);
            vexo::_write(out, "written", 7);
            vexo::_close(out);
            vexo::mkdir("NEWDIR");
            vexo::unlink(k.file);
            vexo::unlink((std::string(k.destination) + "\\" + k.file).c_str());
            EXPECT_EQ(snapshot(outside), before) << k.what << (walk ? " (walk)" : "");
        }
    }
    h::resolve_by_walk(false);
}

// Links that stay inside the drive are no way out: openat2 follows them, the walk
// refuses them, and neither writes outside. A real file is still replaced.
TEST(DriveLinks, PlainFilesStillInstall) {
    for (bool walk : {false, true}) {
        TempDir drive;
        h::clear_drives();
        h::resolve_by_walk(walk);
        std::string error;
        ASSERT_TRUE(h::map_drive('C', drive.path(), &error)) << error;
        h::set_current_drive(2);
        ASSERT_EQ(vexo::prepare_directory("C:\\GAMES\\VEXO"), 0);
        vexo_test::write_file(drive / "GAMES/VEXO/OLD.TXT", "old");
        for (const char *name : {"NEW.TXT", "OLD.TXT"}) {
            int16_t out = vexo::_creat(name, vexo::attribute_archive);
            ASSERT_GE(out, 0) << name;
            vexo::_write(out, "new", 3);
            vexo::_close(out);
            EXPECT_EQ(vexo_test::read_file(drive / ("GAMES/VEXO/" + std::string(name))), "new");
        }
    }
    h::resolve_by_walk(false);
}

// With the writes behind a second thread (mkinstall's extraction), files arrive whole
// and keep the time set after their last write, in the order they were made. Where
// the disk fills up (a file size limit here) behind the caller, the write that finds
// it says so with the write's own error while the file is still written; once it is
// closed, files_failed_behind tells the file by its DOS path, and it is removed.
TEST_F(DosServices, WritesBehindArriveWholeOrTellTheirFailure) {
    std::string bytes;
    for (long i = 0; bytes.size() < 3u << 20; ++i) bytes += std::to_string(i * 7919) + ",";
    bytes.resize(3u << 20);
    const vexo::ftime stamp = {(uint16_t)(12 << 11), (uint16_t)((2001 - 1980) << 9 | 2 << 5 | 3)};
    signal(SIGXFSZ, SIG_IGN);
    // Writes a file of `size` bytes and closes it; false when a write or the date failed.
    auto write = [&](const char *name, size_t size) {
        int16_t f = vexo::_creat(name, vexo::attribute_archive);
        EXPECT_GE(f, 0);
        bool failed = false;
        for (size_t at = 0; at < size && !failed; at += 16384) {
            uint16_t n = (uint16_t)std::min<size_t>(16384, size - at);
            failed = vexo::_write(f, bytes.data() + at, n) != n;
        }
        vexo::ftime s = stamp;
        failed = vexo::setftime(f, &s) != 0 || failed;
        return vexo::_close(f) == 0 && !failed;
    };
    struct rlimit old, small;
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    small.rlim_cur = 1 << 20;
    vexo::host::set_write_behind(true);
    // Many small files and a big one, all behind; then, with the limit, a big file
    // whose failure comes while it is still written (the caller is at most 1 MiB
    // ahead of the writer) and a small one that fails once closed.
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(write(("\\S" + std::to_string(i) + ".TXT").c_str(), 100 + i));
    EXPECT_TRUE(write("\\BEHIND.DAT", bytes.size()));
    EXPECT_TRUE(vexo::host::files_failed_behind(true).empty());
    setrlimit(RLIMIT_FSIZE, &small);
    errno = 0;
    EXPECT_FALSE(write("\\CUT.DAT", bytes.size()));
    EXPECT_EQ(errno, EFBIG);
    vexo::unlink("\\CUT.DAT");  // as install_file does
    small.rlim_cur = 50;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_TRUE(write("\\LATE.TXT", 100));
    std::vector<vexo::host::file_failed_behind> failed = vexo::host::files_failed_behind(true);
    setrlimit(RLIMIT_FSIZE, &old);
    vexo::host::set_write_behind(false);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, "\\LATE.TXT");
    EXPECT_EQ(failed[0].error, EFBIG);
    EXPECT_FALSE(vexo_test::file_exists(c / "LATE.TXT"));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(vexo_test::read_file(c / ("S" + std::to_string(i) + ".TXT")), bytes.substr(0, 100 + i)) << i;
    EXPECT_EQ(vexo_test::read_file(c / "BEHIND.DAT"), bytes);
    EXPECT_FALSE(vexo_test::file_exists(c / "CUT.DAT"));
    struct stat st;
    ASSERT_EQ(stat((c / "BEHIND.DAT").c_str(), &st), 0);
    struct tm t;
    localtime_r(&st.st_mtime, &t);
    EXPECT_EQ(std::vector<int>({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour}),
              std::vector<int>({2001, 2, 3, 12}));
}

// A signal that comes while the ending signals are held (between a file's creation
// and its note) waits: the end of the hold ends the program by it, and the file
// noted meanwhile is removed.
TEST_F(DosServices, ASignalDuringTheHoldEndsTheProgramWhenTheHoldEnds) {
    std::string held = c / "HELD.TXT", marker = c / "WAITED.TXT";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int16_t first = vexo::_creat("\\FIRST.TXT", vexo::attribute_archive);  // the signals caught from here on
        vexo::_close(first);
        vexo::host::hold_ending_signals(true);
        raise(SIGTERM);
        int fd = ::open(held.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        vexo::host::note_file_being_written(fd, held);
        ::close(::open(marker.c_str(), O_WRONLY | O_CREAT, 0644));
        vexo::host::hold_ending_signals(false);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(vexo_test::file_exists(marker));
    EXPECT_FALSE(vexo_test::file_exists(held));
}

}  // namespace
