// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// vexo-setup on a real terminal (tmux): the frame drawn and wiped, the terminal given
// back, and a terminal too small, unknown or unable to place the cursor refused
// before anything is drawn.
#include <gtest/gtest.h>
#include <string.h>

#include "support/test_support.h"
#include "support/tmux.h"

using vexo_test::TempDir;
using vexo_test::Tmux;

namespace {

TEST(Terminal, BareInstallerPaintsTheFrameAndWipesIt) {
    TempDir dir;
    vexo_test::write_file(dir / "SETUP.EXE", "MZ" + std::string(62, '\x01'));
    Tmux t("cd " + dir.path() + " && " + vexo_test::vexo_setup_path() + " SETUP.EXE", 80, 25);
    ASSERT_TRUE(t.wait_for(" Enter - Continue  ESC - Exit", 10)) << t.text();
    EXPECT_TRUE(t.wait_for("VEXO Installation", 2)) << t.text();
    EXPECT_NE(t.text().find("\u2592"), std::string::npos);  // the shade, as Unicode
    EXPECT_EQ(t.wait_exit(10), 0);
    // Wiped: nothing of the frame is left.
    std::string after = t.text();
    EXPECT_EQ(after.find("VEXO"), std::string::npos) << after;
    EXPECT_EQ(after.find("\u2592"), std::string::npos) << after;
}

// A terminal that cannot show the 80 x 25 screen, or whose kind is not known, is
// refused with status 2 and a message naming TERM, before anything is drawn.
TEST(Terminal, UnusableTerminalsAreRefusedWithStatusTwo) {
    TempDir dir;
    vexo_test::write_file(dir / "SETUP.EXE", "MZ" + std::string(62, '\x01'));
    struct {
        const char *environment;  // in front of the command
        int width, height;
        const char *message;
    } cases[] = {
        {"TERM=xterm-256color", 79, 25, "vexo-setup: the terminal (TERM=xterm-256color) is 79 x 25; at least 80 x 25 is needed\n"},
        {"TERM=xterm-256color", 80, 24, "vexo-setup: the terminal (TERM=xterm-256color) is 80 x 24; at least 80 x 25 is needed\n"},
        {"TERM=dumb", 80, 25, "vexo-setup: the terminal (TERM=dumb) cannot place the cursor; a full-screen terminal of at least 80 x 25 is needed\n"},
        {"TERM=no-such-terminal", 80, 25, "vexo-setup: TERM=no-such-terminal names a terminal that terminfo does not know\n"},
        {"env -u TERM", 80, 25, "vexo-setup: TERM is not set, so the kind of terminal is not known; set it, for instance TERM=xterm-256color\n"},
        {"TERM=", 80, 25, "vexo-setup: TERM is not set"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.environment) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        Tmux t(std::string(c.environment) + " " + vexo_test::vexo_setup_path() + " " + (dir / "SETUP.EXE") + " 2>" +
                   (dir / "err"),
               c.width, c.height);
        EXPECT_EQ(t.wait_exit(10), 2);
        std::string err = vexo_test::read_file(dir / "err");
        EXPECT_EQ(err.substr(0, strlen(c.message)), c.message);
        EXPECT_EQ(t.text().find("\u2592"), std::string::npos);
    }
}

}  // namespace
