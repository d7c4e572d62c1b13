// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The console's output rules, window and cursor handling, block moves and keys, on
// the host's cell store.
#include <gtest/gtest.h>

#include <vector>

#include "platform/console.h"
#include "platform/host/internal_keys.h"
#include "platform/host/test_hooks.h"

using namespace vexo;
namespace h = vexo::host;

namespace {

class Console : public ::testing::Test {
protected:
    void SetUp() override { h::console_headless(); }
    static int x() { return wherex(); }
    static int y() { return wherey(); }
};

// One case of text output: window, start position, _wscroll, the text, and where the
// cursor ends, with the screen row the check text must be found on (1-based).
struct output_case {
    const char *name;
    int left, top, right, bottom;  // window
    int start_x, start_y;          // window-relative
    int wscroll;
    std::string text;
    int end_x, end_y;              // window-relative cursor afterwards
    int check_row;                 // screen row to read
    const char *check_text;        // its text from the window's left edge, trailing blanks cut
};

const output_case output_cases[] = {
    {"plain text advances", 1, 1, 80, 25, 1, 1, 1, "abc", 4, 1, 1, "abc"},
    {"CR goes to the left edge", 1, 1, 80, 25, 5, 3, 1, "ab\rX", 2, 3, 3, "X   ab"},
    {"LF keeps the column", 1, 1, 80, 25, 3, 2, 1, "ab\ncd", 7, 3, 3, "    cd"},
    {"BS moves left and erases nothing", 1, 1, 80, 25, 1, 1, 1, "abc\b\bX", 3, 1, 1, "aXc"},
    {"BS at the left edge stays", 16, 6, 65, 20, 1, 2, 1, "\b\bZ", 2, 2, 7, "Z"},
    {"bell moves nothing", 1, 1, 80, 25, 1, 1, 1, "a\ab", 3, 1, 1, "ab"},
    {"wrap with _wscroll 1 goes to the next row", 16, 6, 65, 20, 49, 1, 1, "abc", 2, 2, 7, "c"},
    {"wrap with _wscroll 0 stays on the row", 16, 6, 65, 20, 49, 1, 0, "abc", 2, 1, 6,
     "c                                               ab"},
    {"80 characters on row 25 with _wscroll 0 do not scroll", 1, 1, 80, 25, 1, 25, 0,
     std::string(79, '-') + "!", 1, 25, 25, "-------------------------------------------------------------------------------!"},
};

TEST_F(Console, OutputRules) {
    for (const output_case &c : output_cases) {
        SCOPED_TRACE(c.name);
        h::console_headless();
        window(c.left, c.top, c.right, c.bottom);
        _wscroll = c.wscroll;
        gotoxy(c.start_x, c.start_y);
        cputs(c.text.c_str());
        EXPECT_EQ(x(), c.end_x);
        EXPECT_EQ(y(), c.end_y);
        EXPECT_EQ(h::row_text(c.check_row, c.left, c.right), c.check_text);
    }
}

TEST_F(Console, BottomRowScrollsTheWindowOnly) {
    // Outside the window stays put; inside, rows move up and the new row is blank in
    // the current attribute.
    gotoxy(1, 1);
    cputs("outside");
    window(16, 6, 65, 20);
    textattr(0x1E);
    clrscr();
    gotoxy(1, 1);
    cputs("first");
    gotoxy(1, 15);
    cputs("last\n");  // line feed on the bottom row
    EXPECT_EQ(y(), 15);
    EXPECT_EQ(x(), 5);
    EXPECT_EQ(h::row_text(1), "outside");
    EXPECT_EQ(h::row_text(6, 16, 65), "");  // "first" scrolled away
    EXPECT_EQ(h::row_text(19, 16, 65), "last");
    EXPECT_EQ(h::cell(16, 20), 0x1E20);
    EXPECT_EQ(h::cell(15, 20), 0x0720);  // left of the window: untouched
}

TEST_F(Console, WrapWithWscrollOnePastTheBottomScrolls) {
    _wscroll = 1;
    gotoxy(1, 25);
    cputs(std::string(80, 'x').c_str());
    EXPECT_EQ(y(), 25);
    EXPECT_EQ(x(), 1);
    EXPECT_EQ(h::row_text(24), std::string(80, 'x'));
    EXPECT_EQ(h::row_text(25), "");
}

TEST_F(Console, IgnoredWindowsAndPositions) {
    window(16, 6, 65, 20);
    gotoxy(3, 4);
    struct { int l, t, r, b; } bad_windows[] = {{0, 1, 80, 25}, {1, 1, 81, 25}, {10, 5, 9, 20},
                                                {1, 10, 80, 9}, {1, 0, 80, 25}, {1, 1, 80, 26}};
    for (auto w : bad_windows) window(w.l, w.t, w.r, w.b);
    EXPECT_EQ(x(), 3);  // nothing moved: the window stayed
    EXPECT_EQ(y(), 4);
    struct { int x, y; } bad_positions[] = {{0, 1}, {51, 1}, {1, 0}, {1, 16}, {48 + 3, 8}};
    for (auto p : bad_positions) gotoxy(p.x, p.y);
    EXPECT_EQ(x(), 3);
    EXPECT_EQ(y(), 4);
    gotoxy(50, 15);  // the window's last cell is fine
    EXPECT_EQ(x(), 50);
    int sx, sy, shape;
    h::cursor(&sx, &sy, &shape);
    EXPECT_EQ(sx, 65);
    EXPECT_EQ(sy, 20);
}

TEST_F(Console, AttributeSetBeforeAnyOtherCallHolds) {
    // The first use takes the attribute under the cursor; a textattr before it must win.
    textattr(0x1E);
    cputs("A");
    EXPECT_EQ(h::cell(1, 1), 0x1E41);
}

TEST_F(Console, ClrscrBlanksTheWindowInTheCurrentAttribute) {
    window(16, 6, 65, 20);
    textattr(0x1E);
    gotoxy(5, 5);
    clrscr();
    EXPECT_EQ(x(), 1);
    EXPECT_EQ(y(), 1);
    EXPECT_EQ(h::cell(16, 6), 0x1E20);
    EXPECT_EQ(h::cell(65, 20), 0x1E20);
    EXPECT_EQ(h::cell(15, 6), 0x0720);
    EXPECT_EQ(h::cell(66, 20), 0x0720);
    EXPECT_EQ(h::cell(16, 21), 0x0720);
}

// Fills rows 1-25 with an attribute per row and column digits, so moved cells show
// where they came from.
void fill_pattern() {
    for (int yy = 1; yy <= 25; ++yy) {
        gotoxy(1, yy);
        textattr(yy);
        for (int xx = 1; xx <= 80; ++xx) putch('0' + xx % 10);
    }
    textattr(0x07);
}

TEST_F(Console, MovetextCopiesAsIfReadFirst) {
    _wscroll = 0;
    struct { const char *name; int l, t, r, b, x, y; } moves[] = {
        {"up one row, overlapping", 16, 11, 65, 20, 16, 10},
        {"down one row, overlapping", 16, 10, 65, 19, 16, 11},
        {"right, same rows", 10, 3, 30, 4, 12, 3},
        {"left, same rows", 12, 3, 32, 4, 10, 3},
    };
    for (auto m : moves) {
        SCOPED_TRACE(m.name);
        h::console_headless();
        _wscroll = 0;
        fill_pattern();
        uint16_t before[26][81];
        for (int yy = 1; yy <= 25; ++yy)
            for (int xx = 1; xx <= 80; ++xx) before[yy][xx] = h::cell(xx, yy);
        gotoxy(7, 7);
        EXPECT_EQ(movetext(m.l, m.t, m.r, m.b, m.x, m.y), 1);
        EXPECT_EQ(x(), 7);  // the cursor stays
        for (int yy = m.t; yy <= m.b; ++yy)
            for (int xx = m.l; xx <= m.r; ++xx)
                ASSERT_EQ(h::cell(m.x + xx - m.l, m.y + yy - m.t), before[yy][xx]) << xx << "," << yy;
    }
}

TEST_F(Console, MovetextOffTheScreenMovesNothing) {
    fill_pattern();
    std::vector<uint16_t> before;
    for (int yy = 1; yy <= 25; ++yy)
        for (int xx = 1; xx <= 80; ++xx) before.push_back(h::cell(xx, yy));
    EXPECT_EQ(movetext(70, 20, 80, 25, 71, 20), 0);
    EXPECT_EQ(movetext(1, 1, 10, 26, 1, 1), 0);
    EXPECT_EQ(movetext(5, 5, 4, 6, 1, 1), 0);
    std::vector<uint16_t> after;
    for (int yy = 1; yy <= 25; ++yy)
        for (int xx = 1; xx <= 80; ++xx) after.push_back(h::cell(xx, yy));
    EXPECT_EQ(after, before);
}

TEST_F(Console, CprintfFormatsStringsAndLongs) {
    gotoxy(1, 1);
    cprintf("[%s] [%ld] [%ld] [%ld]", "dir", (int32_t)0, (int32_t)-2147483647 - 1, (int32_t)2147483647);
    EXPECT_EQ(h::row_text(1), "[dir] [0] [-2147483648] [2147483647]");
    gotoxy(1, 2);
    cprintf("100%d %x %");
    EXPECT_EQ(h::row_text(2), "100%d %x %");
}

TEST_F(Console, ExtendedKeysComeAsZeroThenScanCode) {
    h::push_keys({'a', h::key_home, 27, h::key_delete});
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_TRUE(kbhit());  // the scan code still waits
    EXPECT_EQ(getch(), 71);
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 83);
    EXPECT_FALSE(kbhit());
    EXPECT_FALSE(h::keys_exhausted());
    EXPECT_EQ(getch(), 27);  // a script that ran out answers Esc, so no test hangs
    EXPECT_TRUE(h::keys_exhausted());
}

TEST_F(Console, CursorShapeAndDelayOnTheVirtualClock) {
    int cx, cy, shape;
    _setcursortype(_NOCURSOR);
    h::cursor(&cx, &cy, &shape);
    EXPECT_EQ(shape, 0);
    _setcursortype(_NORMALCURSOR);
    h::cursor(&cx, &cy, &shape);
    EXPECT_EQ(shape, 2);
    delay(10);
    delay(250);
    EXPECT_EQ(h::clock_ms(), 260u);
    sound(300);
    delay(20);
    nosound();
    ASSERT_EQ(h::sound_log().size(), 2u);
    EXPECT_EQ(h::sound_log()[0].hz, 300);
    EXPECT_EQ(h::sound_log()[1].hz, 0);
    EXPECT_EQ(h::sound_log()[1].at_ms - h::sound_log()[0].at_ms, 20u);
}

// Terminal keys as DOS gives them: Alt with a letter or digit is an extended key with
// its scan code; Enter is 13 and Ctrl-J 10, each with its own scan code.
TEST(TerminalKeys, AltLettersAndDigitsEnterAndCtrlJ) {
    struct { int key; uint16_t word; } cases[] = {
        {'q', 16 << 8}, {'P', 25 << 8}, {'a', 30 << 8}, {'L', 38 << 8}, {'z', 44 << 8},
        {'m', 50 << 8}, {'x', 45 << 8}, {'1', 120 << 8}, {'0', 129 << 8}, {'-', 0}, {27, 0},
    };
    for (auto &k : cases) EXPECT_EQ(h::alt_key_word(k.key), k.word) << (char)k.key;
    EXPECT_EQ(h::key_word_for_terminal('\r', false), 0x1C0D);
    EXPECT_EQ(h::key_word_for_terminal('\n', false), 0x240A);
}

}  // namespace
