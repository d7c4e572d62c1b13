// vexo-setup on a real terminal (tmux): the frame drawn and wiped, the terminal given
// back, and a terminal too small refused before anything is drawn.
#include <gtest/gtest.h>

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

TEST(Terminal, TooSmallATerminalIsRefusedWithStatusTwo) {
    TempDir dir;
    vexo_test::write_file(dir / "SETUP.EXE", "MZ" + std::string(62, '\x01'));
    Tmux t(vexo_test::vexo_setup_path() + " " + (dir / "SETUP.EXE") + " 2>" + (dir / "err"), 79, 25);
    EXPECT_EQ(t.wait_exit(10), 2);
    EXPECT_EQ(vexo_test::read_file(dir / "err"), "vexo-setup: the terminal is 79 x 25; at least 80 x 25 is needed\n");
    EXPECT_EQ(t.text().find("\u2592"), std::string::npos);
}

}  // namespace
