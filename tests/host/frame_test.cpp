// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The installer's start-up and shut-down: the refusal of parameters, the shaded frame
// with its title and key bars, the diagonal wipe on the virtual clock, and the end
// state of the screen.
#include <gtest/gtest.h>

#include "front_end/installer.h"
#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/host/test_hooks.h"
#include "support/test_support.h"

namespace h = vexo::host;
using vexo_test::TempDir;

namespace {

// Runs the installer's entry headless on `file` and keeps a copy of the screen as it
// was when the shut-down wipe began (its first pause), that is the painted frame.
struct frame_run {
    int status;
    uint16_t frame[26][81];
};

frame_run run_installer(const TempDir &dir, const std::string &file) {
    static frame_run result;
    h::console_headless();
    h::clear_drives();
    std::string error;
    h::map_drive('C', dir.path(), &error);
    h::alias_file("C:\\SETUP.EXE", file);
    int pauses = 0;
    h::set_delay_hook([&](unsigned) {
        if (++pauses != 105) return;  // 104 for the paint, then the first of the wipe
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) result.frame[y][x] = h::cell(x, y);
    });
    char name[] = "C:\\SETUP.EXE";
    char *argv[] = {name, nullptr};
    result.status = vexo::main(1, argv);
    return result;
}

TEST(Frame, PaintedThenWipedWithoutPayload) {
    TempDir dir;
    vexo_test::write_file(dir / "bare.exe", "MZ" + std::string(62, '\x01'));
    frame_run r = run_installer(dir, dir / "bare.exe");
    EXPECT_EQ(r.status, 0);
    // Title bar: 20 blanks, the 40-character title, 20 blanks, white on blue. The top-left
    // cell is already the wipe's first blank.
    std::string title;
    for (int x = 1; x <= 80; ++x) title += (char)(r.frame[1][x] & 0xFF);
    EXPECT_EQ(title.substr(1, 19), std::string(19, ' '));
    EXPECT_EQ(title.substr(20, 17), "VEXO Installation");
    EXPECT_EQ(title.substr(60), std::string(20, ' '));
    for (int x = 2; x <= 80; ++x) EXPECT_EQ(r.frame[1][x] >> 8, 0x1F) << x;
    // Key bar: the keys, then 51 blanks to the 80th column, light grey on blue.
    std::string keys;
    for (int x = 1; x <= 80; ++x) keys += (char)(r.frame[25][x] & 0xFF);
    EXPECT_EQ(keys, " Enter - Continue  ESC - Exit" + std::string(51, ' '));
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(r.frame[25][x] >> 8, 0x17) << x;
    // Between them the shade, yellow on grey, on every cell: nothing scrolled.
    for (int y = 2; y <= 24; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(r.frame[y][x], 0x7EB1) << x << "," << y;
    // After the wipe: blank light grey on black, cursor at 1,1 and visible.
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(h::cell(x, y), 0x0720) << x << "," << y;
    int cx, cy, shape;
    h::cursor(&cx, &cy, &shape);
    EXPECT_EQ(cx, 1);
    EXPECT_EQ(cy, 1);
    EXPECT_EQ(shape, 2);
    EXPECT_EQ(h::clock_ms(), 2 * 104 * 10u);  // two wipes of 104 pauses of 10 ms
}

TEST(Frame, WipeGoesDiagonalByDiagonal) {
    h::console_headless();
    vexo::textattr(0x07);
    vexo::_wscroll = 0;
    // At the pause after step s, exactly the cells with x + y - 1 <= s are written.
    int step = 0;
    bool in_order = true;
    h::set_delay_hook([&](unsigned ms) {
        ++step;
        EXPECT_EQ(ms, 10u);
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x)
                in_order = in_order && ((h::cell(x, y) & 0xFF) == '#') == (x + y - 1 <= step);
    });
    vexo::wipe_screen('#');
    EXPECT_EQ(step, 104);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(h::clock_ms(), 1040u);
}

TEST(Frame, ParametersAreRefusedWithoutATerminal) {
    // Standard input and output are no terminal here: the refusal needs none.
    TempDir dir;
    vexo_test::write_file(dir / "SETUP.EXE", "MZ" + std::string(62, '\x01'));
    auto r = vexo_test::run({vexo_test::vexo_setup_path(), dir / "SETUP.EXE", "/S"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "This install program does not need any parameters.c\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
