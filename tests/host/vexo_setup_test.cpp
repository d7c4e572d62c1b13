// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The vexo-setup command line: its own errors end with status 2 and a message, "--"
// ends its options, and everything after the installer file is the installer's.
#include <filesystem>

#include <gtest/gtest.h>

#include "command_line.h"
#include "platform/host/host.h"
#include "support/test_support.h"

using vexo_test::TempDir;

namespace {

TEST(VexoSetup, OwnErrorsAndInformation) {
    TempDir dir;
    vexo_test::write_file(dir / "SETUP.EXE", "MZ" + std::string(62, '\x01'));
    vexo_test::write_file(dir / "-S.EXE", "MZ" + std::string(62, '\x01'));
    vexo_test::write_file(dir / "NOTES.TXT", "VEXO 1.0C\n");
    struct { const char *name; std::vector<std::string> args; int status; const char *said; } cases[] = {
        {"no installer file", {}, 2, "no installer file given"},
        {"unknown option", {"--fast", "SETUP.EXE"}, 2, "unknown option --fast"},
        {"missing file", {"NONE.EXE"}, 2, "NONE.EXE: no such installer file"},
        {"folder for a file", {"."}, 2, ".: not a file"},
        {"not a DOS program", {"NOTES.TXT"}, 2, "NOTES.TXT: not a DOS program (it does not start with MZ)"},
        {"drive mapped twice", {"--drive", "C=.", "--drive", "c=/", "SETUP.EXE"}, 2, "drive C is mapped twice"},
        {"drive without folder", {"--drive", "C", "SETUP.EXE"}, 2, "--drive wants X=DIR"},
        {"drive folder missing", {"--drive", "D=/nonexistent/x", "SETUP.EXE"}, 2, "is not a directory"},
        {"no terminal", {"SETUP.EXE"}, 2, "a terminal is needed"},
        {"help", {"--help"}, 0, "Usage: vexo-setup [--drive X=DIR]... SETUP.EXE [param...]"},
        {"version", {"--version"}, 0, "vexo-setup (VEXO) " VEXO_VERSION "\nCopyright (C) 2026 The VEXO installer team\nLicense: MIT"},
        {"parameters go to the installer", {"SETUP.EXE", "--help"}, 1, "does not need any parameters"},
        // "--" ends vexo-setup's options; after the installer file it is a parameter.
        {"-- before the installer file", {"--", "-S.EXE", "/Q"}, 1, "does not need any parameters"},
        {"-- after the drives", {"--drive", "C=.", "--", "SETUP.EXE", "--"}, 1, "does not need any parameters"},
        {"-- and no installer file", {"--"}, 2, "no installer file given"},
        {"-- then a missing file", {"--", "-N.EXE"}, 2, "-N.EXE: no such installer file"},
        {"an option-like name without --", {"-S.EXE"}, 2, "unknown option -S.EXE"},
        {"help in plain words", {"--help"}, 0, "  --drive X=DIR               Map DOS drive X to folder DIR (repeatable)\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {vexo_test::vexo_setup_path()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = vexo_test::run(argv, dir.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
    }
    // Help and version text that cannot be written: status 1, and why.
    for (const char *option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        auto r = vexo_test::run({"/bin/sh", "-c", vexo_test::shell_quote(vexo_test::vexo_setup_path()) + " " + option + " > /dev/full"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vexo-setup: cannot write the output: No space left on device\n");
    }
}

// An installer file that cannot be opened or read at vexo-setup's first look (is it a
// DOS program?) fails as every later read of it does, with status 3, and is not taken
// for a file that is no DOS program. strace fails that open or read.
TEST(VexoSetup, InstallerFileThatCannotBeRead) {
    if (!vexo_test::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    TempDir dir;
    vexo_test::write_file(dir / "SETUP.EXE", "MZ" + std::string(62, '\x01'));
    struct { const char *inject, *said; } cases[] = {
        {"read:error=EIO:when=1", "vexo-setup: SETUP.EXE: could not be read: Input/output error\n"},
        {"openat:error=EACCES:when=1", "vexo-setup: SETUP.EXE: could not be read: Permission denied\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.inject);
        std::string syscall = std::string(c.inject).substr(0, std::string(c.inject).find(':'));
        auto r = vexo_test::run({"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace", "-qq", "-o",
                                 "/dev/null", "-P", "SETUP.EXE", "-e", "trace=" + syscall, "-e",
                                 std::string("inject=") + c.inject, vexo_test::vexo_setup_path(), "SETUP.EXE"},
                                dir.path());
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("not a DOS program"), std::string::npos) << r.err;
    }
}

TEST(VexoSetup, InstallerGetsItsDosPathAndDriveCIsTheCurrentFolderByDefault) {
    TempDir dir;
    vexo_test::write_file(dir / "SETUP.EXE", "ZM");
    ::mkdir((dir / "d").c_str(), 0755);
    char prog[] = "vexo-setup", file[] = "SETUP.EXE", p1[] = "/Q", p2[] = "two";
    char *argv[] = {prog, file, p1, p2};
    std::string here = std::filesystem::current_path();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    vexo_setup::command_line options;
    ASSERT_EQ(vexo_setup::parse_command_line(4, argv, &options), -1);
    std::vector<std::string> args;
    std::string error;
    ASSERT_EQ(vexo_setup::prepare_run(options, &args, &error), -1) << error;
    EXPECT_EQ(args, (std::vector<std::string>{"C:\\SETUP.EXE", "/Q", "two"}));
    EXPECT_EQ(vexo::host::current_dos_directory(), "C:\\");
    EXPECT_EQ(vexo::host::host_path("C:\\SETUP.EXE"), dir / "SETUP.EXE");
    // A file outside every drive is reached under the name it was given.
    options = vexo_setup::command_line();
    options.installer = dir / "SETUP.EXE";
    options.drives = {{'C', dir / "d"}};
    ASSERT_EQ(vexo_setup::prepare_run(options, &args, &error), -1) << error;
    EXPECT_EQ(args, (std::vector<std::string>{dir / "SETUP.EXE"}));
    EXPECT_EQ(vexo::host::current_dos_directory(), "C:\\");
    EXPECT_EQ(vexo::host::host_path("X.TXT"), dir / "d/X.TXT");
    ASSERT_EQ(::chdir(here.c_str()), 0);
}

}  // namespace
