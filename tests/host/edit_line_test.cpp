// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The destination line editor, on the dialogue's own field: column 3, row 8 of the
// window at 16,6..65,20, 46 cells in white on black.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_end/edit_line.h"
#include "platform/console.h"
#include "platform/host/test_hooks.h"

namespace h = vexo::host;

namespace {

enum { field_screen_x = 18, field_screen_y = 13, window_left = 16 };

// What the screen showed while the editor waited for one key.
struct wait_view {
    std::string field;  // the field's 46 characters
    int cursor_x;       // window-relative column
    int cursor_y;       // window-relative row
    int shape;          // cursor shape
};

struct edit_result {
    int key;
    std::string text;            // the buffer up to its NUL
    std::vector<wait_view> waits;
    int beeps;                   // 300 Hz tones of 20 ms each
    bool well_formed_beeps;
    int shape_after;             // cursor shape after the return
};

// Runs edit_line on the dialogue's field with `initial` in an 80-byte buffer, giving
// it one key of `keys` whenever it waits, as a person would. At each wait the field
// is scribbled over afterwards, so the next wait shows whether it was redrawn in full.
edit_result run_edit(const std::string &initial, const std::vector<uint16_t> &keys) {
    h::console_headless();
    vexo::_wscroll = 0;
    vexo::window(16, 6, 65, 20);
    vexo::textattr(0x1E);
    vexo::clrscr();
    vexo::textattr(0x0F);
    static char buffer[80];
    for (char &c : buffer) c = '~';
    initial.copy(buffer, initial.size());
    buffer[initial.size()] = 0;

    edit_result r;
    size_t next = 0;
    h::set_key_hook([&](bool blocking) {
        if (!blocking || next >= keys.size()) return;
        wait_view v;
        int x, y;
        h::cursor(&x, &y, &v.shape);
        v.cursor_x = x - window_left + 1;
        v.cursor_y = y - 5;
        for (int i = 0; i < 46; ++i) v.field += (char)(h::cell(field_screen_x + i, field_screen_y) & 0xFF);
        r.waits.push_back(v);
        vexo::gotoxy(3, 8);
        for (int i = 0; i < 46; ++i) vexo::putch('#');
        h::push_keys({keys[next++]});
    });
    r.key = vexo::edit_line(3, 8, buffer, 46);
    r.text = buffer;
    int x, y;
    h::cursor(&x, &y, &r.shape_after);
    EXPECT_FALSE(h::keys_exhausted());
    r.beeps = 0;
    r.well_formed_beeps = true;
    const auto &log = h::sound_log();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].hz != 300) continue;
        ++r.beeps;
        r.well_formed_beeps = r.well_formed_beeps && i + 1 < log.size() && log[i + 1].hz == 0 &&
                              log[i + 1].at_ms == log[i].at_ms + 20;
    }
    return r;
}

std::string padded(const std::string &text) { return (text + std::string(46, ' ')).substr(0, 46); }

const uint16_t home = h::key_home, end = h::key_end, left = h::key_left, right = h::key_right,
               del = h::key_delete, bs = 8, enter = 13, esc = 27;

struct edit_case {
    const char *name;
    std::string initial;
    std::vector<uint16_t> keys;
    int key;            // returned
    std::string text;   // afterwards
    int cursor_x;       // window column of the cursor at the last wait
    int beeps;
};

const std::string full(46, 'F');
const std::string long_default = "C:\\" + std::string(57, 'L');  // 60 characters

const edit_case edit_cases[] = {
    {"Enter keeps the default", "C:\\VEXO", {enter}, 13, "C:\\VEXO", 10, 0},
    {"typing inserts at the end as capitals", "C:\\VEXO", {'\\', 'g', 'a', 'm', 'e', enter},
     13, "C:\\VEXO\\GAME", 15, 0},
    {"only a to z become capitals", "", {'z', '{', 0x82, 0xE1, 'Z', enter}, 13,
     "Z{\x82\xE1Z", 8, 0},
    {"insertion in the middle moves the rest right", "C:VEXO", {left, left, left, left, '\\',
     enter}, 13, "C:\\VEXO", 6, 0},
    {"Home then typing inserts at the front", "VEXO", {home, 'x', enter}, 13, "XVEXO", 4, 0},
    {"End after Home goes back to the end", "VEXO", {home, end, '1', enter}, 13, "VEXO1", 8, 0},
    {"the ten refused characters beep", "A", {'*', '?', ';', '<', '>', '[', ']', '"', '+', '=',
     enter}, 13, "A", 4, 10},
    {"blank, Tab and control codes beep", "A", {' ', 9, 1, 3, 31, enter}, 13, "A", 4, 5},
    {"Backspace removes before the cursor", "ABCD", {left, bs, enter}, 13, "ABD", 5, 0},
    {"Del removes under the cursor", "ABCD", {home, right, del, enter}, 13, "ACD", 4, 0},
    {"Backspace and Left at the start change nothing, silently", "AB", {home, bs, left, enter},
     13, "AB", 3, 0},
    {"Right and Del at the end change nothing, silently", "AB", {right, del, enter}, 13, "AB",
     5, 0},
    {"Enter on an empty field gives an empty text", "", {enter}, 13, "", 3, 0},
    {"Esc ends with the text cut at its edited length", "ABCDEF", {bs, bs, esc}, 27, "ABCD", 7,
     0},
    {"other extended keys change nothing and end nothing", "AB",
     {h::key_up, h::key_f1, 0x1C00, 0x1B00, 0x0D00, enter}, 13, "AB", 5, 0},
    {"a full field refuses more and stands the cursor just after it", full, {'A', enter}, 13,
     full, 49, 1},
    {"a full field still edits", full, {bs, home, del, 'X', end, enter}, 13,
     "X" + std::string(44, 'F'), 48, 0},
    // Position 47 is column 50, the window's last; 48 and more are ignored by gotoxy,
    // and the cursor stays where drawing the field left it.
    {"a 47-character default puts the cursor on the last column", std::string(47, 'S'),
     {enter}, 13, std::string(47, 'S'), 50, 0},
    {"a longer default shows 46 characters, cannot grow, cursor after the field",
     long_default, {'A', bs, enter}, 13, long_default.substr(0, 59), 49, 1},
    {"a longer default can be entered from Home", long_default, {home, 'A', enter}, 13,
     long_default, 3, 1},
};

TEST(EditLine, Keys) {
    for (const edit_case &c : edit_cases) {
        SCOPED_TRACE(c.name);
        edit_result r = run_edit(c.initial, c.keys);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.text, c.text);
        ASSERT_EQ(r.waits.size(), c.keys.size());
        const wait_view &last = r.waits.back();
        EXPECT_EQ(last.field, padded(c.text));  // redrawn in full before the last key
        EXPECT_EQ(last.cursor_x, c.cursor_x);
        EXPECT_EQ(last.cursor_y, 8);
        EXPECT_EQ(r.beeps, c.beeps);
        EXPECT_TRUE(r.well_formed_beeps);
        for (const wait_view &v : r.waits) EXPECT_EQ(v.shape, 2);  // shown while waiting
        EXPECT_EQ(r.shape_after, 0);                               // hidden on return
    }
}

// Every key redraws the whole field, even one that changes nothing: the scribble
// made at one wait is gone by the next.
TEST(EditLine, FieldIsRedrawnAfterEveryKey) {
    edit_result r = run_edit("AB", {'*', left, h::key_f1, home, bs, 'c', enter});
    const char *expected[] = {"AB", "AB", "AB", "AB", "AB", "AB", "CAB"};
    ASSERT_EQ(r.waits.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(r.waits[i].field, padded(expected[i])) << i;
    // The field is drawn in the current attribute, and nothing beyond its 46 cells.
    for (int x = field_screen_x; x < field_screen_x + 46; ++x)
        EXPECT_EQ(h::cell(x, field_screen_y) >> 8, 0x0F) << x;
    EXPECT_EQ(h::cell(field_screen_x - 1, field_screen_y), 0x1E20);
    EXPECT_EQ(h::cell(field_screen_x + 46, field_screen_y), 0x1E20);
}

// The buffer's bytes beyond the new NUL are not the editor's business, but the
// NUL must stand at the edited length after growing and after shrinking.
TEST(EditLine, TextIsTerminatedAtItsEditedLength) {
    edit_result grown = run_edit("AB", {'c', esc});
    EXPECT_EQ(grown.key, 27);
    EXPECT_EQ(grown.text, "ABC");
    edit_result shrunk = run_edit("ABCDEFGH", {bs, bs, bs, enter});
    EXPECT_EQ(shrunk.text, "ABCDE");
}

}  // namespace
