// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// scripts/demo.sh, the end of ./setup.sh: in a terminal it ends with the installer's
// exit status, without one it shows the installer listed, tested and extracted and
// ends with 0, and either way it leaves no folder behind in the temporary directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "support/tmux.h"

using vexo_test::TempDir;
using vexo_test::Tmux;

namespace {

const auto quote = vexo_test::shell_quote;

// The demo with its temporary folder made in `tmp`, as a shell command.
std::string demo_command(const TempDir &tmp) {
    return "TMPDIR=" + quote(tmp.path()) + " VEXO_BUILD_DIR=" + quote(VEXO_BUILD_DIR) + " " +
           quote(vexo_test::source_path("scripts/demo.sh"));
}

bool empty_folder(const TempDir &dir) { return std::filesystem::is_empty(dir.path()); }

// With no terminal (as from `./setup.sh | tee log`) the demo lists, tests and extracts
// the installer instead of running it, names the command for the installation in a
// terminal, and ends with 0.
TEST(Demo, WithoutATerminalListsTestsAndExtractsTheInstaller) {
    TempDir tmp;
    auto r = vexo_test::run({"/bin/sh", "-c", demo_command(tmp)});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (const char *shows :
         {"Name               Size  Method      Packed  CRC-32    Date and time\nCONFIG.EXE          456  deflate",
          "4 files, 24636 bytes, 6508 packed\n", "SETUP.EXE: 4 files ok, each checked against its CRC-32\n",
          "(removed on exit):\n  CONFIG.EXE\n  README.TXT\n  VEXO.DAT\n  VEXO.EXE\n"})
        EXPECT_NE(r.out.find(shows), std::string::npos) << shows << " is missing:\n" << r.out;
    // The build folder given to the demo is named again (the paths need no quotes).
    std::string command = std::string("start this in a terminal of at least 80 x 25:\n  VEXO_BUILD_DIR=") +
                          VEXO_BUILD_DIR + " " + vexo_test::source_path("scripts/demo.sh") + "\n";
    EXPECT_NE(r.out.find(command), std::string::npos) << r.out;
    EXPECT_TRUE(empty_folder(tmp));
}

// In a terminal, the whole installation and then CONFIG.EXE, whose status (5) is the
// installer's and so the demo's; the listing names the installed files.
TEST(Demo, InATerminalRunsTheInstallationAndEndsWithConfigsStatus) {
    TempDir tmp;
    Tmux t("VEXO_CONFIG_STATUS=5; export VEXO_CONFIG_STATUS; " + demo_command(tmp), 80, 25);
    const char *screens[] = {"Welcome to VEXO", "Please edit the directory",
                             "copying files to the specified directory.", "hardware configuration utility."};
    for (const char *shows : screens) {
        ASSERT_TRUE(t.wait_for(shows)) << shows << " did not come:\n" << t.text();
        t.keys({"Enter"});
    }
    EXPECT_EQ(t.wait_exit(), 5) << t.text();
    EXPECT_NE(t.text().find("Installer ended with status 5"), std::string::npos) << t.text();
    EXPECT_NE(t.text().find("held:\n  VEXO/CONFIG.EXE\n  VEXO/README.TXT\n  VEXO/VEXO.DAT\n  VEXO/VEXO.EXE"),
              std::string::npos)
        << t.text();
    EXPECT_TRUE(empty_folder(tmp));
}

}  // namespace
