// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// scripts/demo.sh, the end of ./setup.sh: it ends with the installer's exit status,
// whether the installation ran in a terminal or could not start, and leaves no folder
// behind in the temporary directory.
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

// With no terminal vexo-setup refuses to start (status 2): the demo says so and
// ends with that status.
TEST(Demo, WithoutATerminalEndsWithTheInstallersStatus) {
    TempDir tmp;
    auto r = vexo_test::run({"/bin/sh", "-c", demo_command(tmp)});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("vexo-setup: a terminal is needed"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Installer ended with status 2"), std::string::npos) << r.out;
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
    EXPECT_NE(t.text().find("  VEXO/CONFIG.EXE"), std::string::npos) << t.text();
    EXPECT_TRUE(empty_folder(tmp));
}

}  // namespace
