// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// DOS's naming rule, the one for every part: a name the installer creates a file by
// is one mkinstall builds and the other way round, and the host's mkdir refuses what
// DOS refuses to create.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "names.h"
#include "payload/payload.h"
#include "payload/record_name.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/host/host.h"
#include "support/test_support.h"

namespace {

using vexo::dos_name_fault;

struct name_case {
    const char *name;
    dos_name_fault fault;  // by the 8.3 rule, letters in either case
    bool record;           // the installer creates a file by this record name
    bool directory;        // the host's mkdir creates it (DOS would too)
};

// The names the two old rules disagreed on (bytes above 127, "...", "EVIL.", "A.B.C",
// lower case) among the plain cases, devices and what no DOS name holds.
const name_case name_cases[] = {
    {"README.TXT", vexo::dos_name_ok, true, true},
    {"A", vexo::dos_name_ok, true, true},
    {"12345678.123", vexo::dos_name_ok, true, true},
    {"!#$%&'().-@^", vexo::dos_name_ok, true, true},
    {"_`{}~", vexo::dos_name_ok, true, true},
    {"CONFIG.EXE", vexo::dos_name_ok, true, true},
    {"COM10", vexo::dos_name_ok, true, true},
    {"X.CON", vexo::dos_name_ok, true, true},
    // DOS takes lower case as capitals: a directory is made so, but a record in lower
    // case is not what DOS keeps, and no builder of ours writes one.
    {"readme.txt", vexo::dos_name_ok, false, true},
    {"CON", vexo::dos_name_device, false, false},
    {"con.txt", vexo::dos_name_device, false, false},
    {"CLOCK$", vexo::dos_name_device, false, false},
    {"LPT9.DOC", vexo::dos_name_device, false, false},
    {"COM1", vexo::dos_name_device, false, false},
    {".", vexo::dos_name_bad_base, false, false},
    {"..", vexo::dos_name_bad_base, false, false},
    {"...", vexo::dos_name_bad_base, false, false},
    {".HIDDEN", vexo::dos_name_bad_base, false, false},
    {"EVIL.", vexo::dos_name_bad_extension, false, false},  // DOS would make EVIL
    {"A.B.C", vexo::dos_name_bad_character, false, false},
    // DOS cuts a long name to 8.3: no record may lose its end so, while the host
    // keeps a directory's whole name.
    {"ABCDEFGHI", vexo::dos_name_bad_base, false, true},
    {"A.TEXT", vexo::dos_name_bad_extension, false, true},
    {"LONGNAME+.TXT", vexo::dos_name_bad_base, false, false},  // long, and a refused character
    // Upper-cased by the machine's code page on DOS: refused.
    {"\x82T\xE9", vexo::dos_name_bad_character, false, false},
    {"A B", vexo::dos_name_bad_character, false, false},
    {"A+B", vexo::dos_name_bad_character, false, false},
    {"A,B", vexo::dos_name_bad_character, false, false},
    {"A|B", vexo::dos_name_bad_character, false, false},
    {"A\"B", vexo::dos_name_bad_character, false, false},
    {"*.*", vexo::dos_name_bad_character, false, false},
    {"A?", vexo::dos_name_bad_character, false, false},
    {"C:X", vexo::dos_name_bad_character, false, false},
    {"A/B", vexo::dos_name_bad_character, false, false},
    {"A\x01" "B", vexo::dos_name_bad_character, false, false},
    {"A\x7F", vexo::dos_name_bad_character, false, false},
};

// The record field of a name: 13 bytes, padded with NULs.
struct field {
    char bytes[vexo::record_name_size] = {};
    explicit field(const std::string &name) { name.copy(bytes, sizeof bytes - 1); }
};

TEST(DosNames, OneRuleForRecordsAndMkinstall) {
    for (const name_case &c : name_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vexo::dos_name_check(c.name), c.fault);
        EXPECT_EQ(vexo::record_name_valid(field(c.name).bytes), c.record);
        // mkinstall builds a name when the rule passes, in capitals, and the installer
        // creates what it builds; what it refuses, the installer refuses in any case.
        std::string why, built = mkinstall::dos_name(c.name, &why);
        EXPECT_EQ(built.empty(), c.fault != vexo::dos_name_ok) << why;
        if (!built.empty()) EXPECT_TRUE(vexo::record_name_valid(field(built).bytes));
        else EXPECT_FALSE(vexo::record_name_valid(field(mkinstall::ascii_upper(c.name)).bytes));
        EXPECT_EQ(mkinstall::record_name_problem(field(c.name).bytes).empty(), c.record);
    }
}

TEST(DosNames, HostMkdirRefusesWhatDosRefuses) {
    vexo_test::TempDir dir;
    vexo::host::clear_drives();
    std::string error;
    ASSERT_TRUE(vexo::host::map_drive('C', dir.path(), &error)) << error;
    vexo::host::set_current_drive(2);
    for (const name_case &c : name_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vexo::dos_name_refused(c.name), !c.directory);
        std::string path = std::string("\\") + c.name;
        EXPECT_EQ(vexo::mkdir(path.c_str()), c.directory ? 0 : -1);
        // Only that directory is made, in capitals, as DOS makes a new name.
        std::vector<std::string> made;
        for (auto &entry : std::filesystem::directory_iterator(dir.path())) {
            made.push_back(entry.path().filename());
            std::filesystem::remove(entry.path());  // README.TXT and readme.txt are one name
        }
        EXPECT_EQ(made, c.directory ? std::vector<std::string>{mkinstall::ascii_upper(c.name)}
                                    : std::vector<std::string>{});
    }
    vexo::host::clear_drives();
}

TEST(DosNames, DriveLetters) {
    struct { char letter; int drive; } cases[] = {
        {'A', 0}, {'a', 0}, {'C', 2}, {'c', 2}, {'Z', 25}, {'z', 25},
    };
    for (auto c : cases) {
        EXPECT_EQ(vexo::dos_drive_number(c.letter), c.drive) << c.letter;
        EXPECT_EQ(vexo::dos_drive_letter(c.drive), vexo::toupper(c.letter)) << c.letter;
    }
    for (char other : {'@', '[', '`', '{', '1', ':', '\\', '\xC1'}) {
        int drive = vexo::dos_drive_number(other);
        EXPECT_TRUE(drive < 0 || drive >= vexo::dos_drive_count) << other;
    }
}

}  // namespace
