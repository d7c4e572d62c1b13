// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Making the accepted path the current drive and directory, over a drive map of two
// fresh folders: C (current, in \GAMES) and D (its own current directory \WORK).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "front_end/prepare_directory.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "support/test_support.h"

namespace h = vexo::host;
using vexo_test::TempDir;
using vexo_test::listing;

namespace {

bool is_directory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// C:\GAMES\OLD, C:\FILE.TXT, C:\GAMES\OLD\README, D:\WORK; C current in \GAMES.
void make_drives(const TempDir &dir) {
    std::filesystem::create_directories(dir / "c/GAMES/OLD");
    std::filesystem::create_directories(dir / "d/WORK");
    vexo_test::write_file(dir / "c/FILE.TXT", "x");
    vexo_test::write_file(dir / "c/GAMES/OLD/README", "x");
    h::clear_drives();
    std::string error;
    ASSERT_TRUE(h::map_drive('C', dir / "c", &error)) << error;
    ASSERT_TRUE(h::map_drive('D', dir / "d", &error)) << error;
    h::set_current_drive(2);
    ASSERT_EQ(vexo::chdir("D:\\WORK"), 0);  // D's own directory; C stays current
    ASSERT_EQ(vexo::chdir("\\GAMES"), 0);
    ASSERT_EQ(h::current_dos_directory(), "C:\\GAMES");
}

struct prepare_case {
    const char *name;
    std::string path;
    int result;
    std::string current;  // current drive and directory afterwards
    std::string created;  // folder (below the temporary folder) that must now exist;
                          // "" when nothing at all may have changed on disk
};

const std::string c66 = std::string(66, 'N');
// 63 characters of directories fit DOS's current directory (drive and leading
// backslash not counted), a trailing backslash not counted either; 64 do not.
const std::string d63 = std::string(30, 'A') + "\\" + std::string(32, 'B'), d64 = d63 + "B";

const prepare_case prepare_cases[] = {
    {"empty path changes nothing", "", 0, "C:\\GAMES", ""},
    {"drive only keeps that drive's directory", "D:", 0, "D:\\WORK", ""},
    {"drive and backslash is the root", "D:\\", 0, "D:\\", ""},
    {"lower-case drive letter", "d:\\", 0, "D:\\", ""},
    {"existing component entered, missing one created", "C:\\GAMES\\PROD", 0,
     "C:\\GAMES\\PROD", "c/GAMES/PROD"},
    {"trailing backslash ends the walk", "C:\\GAMES\\PROD\\", 0, "C:\\GAMES\\PROD",
     "c/GAMES/PROD"},
    {"several missing components", "D:\\A\\B\\C", 0, "D:\\A\\B\\C", "d/A/B/C"},
    {"relative path below the current directory", "PROD", 0, "C:\\GAMES\\PROD",
     "c/GAMES/PROD"},
    {"leading backslash below the current drive's root", "\\PROD", 0, "C:\\PROD", "c/PROD"},
    {"drive without backslash is relative to that drive's directory", "D:NEW", 0,
     "D:\\WORK\\NEW", "d/WORK/NEW"},
    {"existing path entered without change", "C:\\GAMES\\OLD", 0, "C:\\GAMES\\OLD", ""},
    {"directories of 63 characters", "D:\\" + d63 + "\\", 0, "D:\\" + d63, "d/" + d63.substr(0, 30)},
    {"directories of 64 characters, nothing created", "D:\\" + d64, -5, "C:\\GAMES", ""},
    {"a relative path of 64 characters", d64, -5, "C:\\GAMES", ""},
    {"doubled backslash", "C:\\\\NEW", -5, "C:\\GAMES", ""},
    {"doubled backslash late in the path", "D:\\NEW\\\\X", -5, "C:\\GAMES", ""},
    {"second colon", "D:\\NEW:X", -5, "C:\\GAMES", ""},
    {"colon first", ":\\NEW", -5, "C:\\GAMES", ""},
    {"colon third", "D\\:NEW", -5, "C:\\GAMES", ""},
    {"component of 66 characters", "D:\\NEW\\" + c66, -5, "C:\\GAMES", ""},
    {"unmapped drive", "Q:\\NEW", -1, "C:\\GAMES", ""},
    {"no letter before the colon", "1:\\NEW", -1, "C:\\GAMES", ""},
    {"a component that is a file", "C:\\FILE.TXT", -3, "C:\\", ""},
    {"a file part-way stops the walk where it is", "\\GAMES\\OLD\\README\\X", -3,
     "C:\\GAMES\\OLD", ""},
};

TEST(PrepareDirectory, Paths) {
    for (const prepare_case &c : prepare_cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        make_drives(dir);
        std::set<std::string> before = listing(dir.path());
        EXPECT_EQ(vexo::prepare_directory(c.path.c_str()), c.result);
        EXPECT_EQ(h::current_dos_directory(), c.current);
        if (c.created.empty()) EXPECT_EQ(listing(dir.path()), before);
        else EXPECT_TRUE(is_directory(dir / c.created));
    }
}

TEST(PrepareDirectory, RefusedCharactersChangeNothing) {
    for (char refused : std::string("*?;<>[]\"+=")) {
        SCOPED_TRACE(refused);
        TempDir dir;
        make_drives(dir);
        std::set<std::string> before = listing(dir.path());
        // The refused character comes last: nothing before it may have been acted on.
        std::string path = std::string("D:\\NEW\\X") + refused;
        EXPECT_EQ(vexo::prepare_directory(path.c_str()), -5);
        EXPECT_EQ(h::current_dos_directory(), "C:\\GAMES");
        EXPECT_EQ(listing(dir.path()), before);
    }
}

// A second attempt after a failure starts from wherever the first one stopped.
TEST(PrepareDirectory, RelativePathAfterAFailureStartsWhereItStopped) {
    TempDir dir;
    make_drives(dir);
    EXPECT_EQ(vexo::prepare_directory("\\GAMES\\OLD\\README"), -3);
    EXPECT_EQ(vexo::prepare_directory("NEXT"), 0);
    EXPECT_EQ(h::current_dos_directory(), "C:\\GAMES\\OLD\\NEXT");
}

}  // namespace
