// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Text-output rules shared by both targets: window, cursor, wrapping and scrolling,
// clearing, block moves, formatted output and the two-code extended keys. Written
// over the cell, cursor and key primitives of screen.h, so the DOS target runs the
// very same rules over B800 text memory that the host runs over its cell array.
#include "platform/console.h"

#include <stdarg.h>

#include "platform/screen.h"

namespace vexo {

int directvideo = 1;
int _wscroll = 1;

namespace {

// The console's state; constant-initialised, so it needs no constructor.
int started;            // nonzero once cursor and attribute were taken from the screen
int win_left = 1;       // current window, whole-screen coordinates, inclusive
int win_top = 1;
int win_right = screen_columns;
int win_bottom = screen_rows;
int cur_x = 1;          // cursor, relative to the window's top-left corner
int cur_y = 1;
int attribute = 0x07;   // current text attribute
int pending_scan = -1;  // second code of an extended key not yet returned by getch

int win_width() { return win_right - win_left + 1; }
int win_height() { return win_bottom - win_top + 1; }

// Shows the hardware cursor where the console's cursor stands.
void place_cursor() { screen_cursor(win_left + cur_x - 1, win_top + cur_y - 1); }

// First use: attach the screen and take the cursor and the attribute under it.
void start() {
    if (started) return;
    started = 1;
    screen_attach();
    int x = 1, y = 1;
    screen_where(&x, &y);
    if (x >= 1 && x <= screen_columns && y >= 1 && y <= screen_rows) {
        cur_x = x;
        cur_y = y;
        attribute = (screen_cell(x, y) >> 8) & 0x7F;  // blink cleared
    }
}

// Fills row y of the window, columns from..to (window-relative), with blanks.
void blank_row(int y, int from, int to) {
    uint16_t blank = (uint16_t)(' ' | (attribute << 8));
    for (int x = from; x <= to; ++x) screen_put(win_left + x - 1, win_top + y - 1, blank);
}

// Moves the window's rows up by one and blanks its bottom row.
void scroll_up() {
    for (int y = win_top; y < win_bottom; ++y)
        screen_copy_row(win_left, y + 1, win_right - win_left + 1, win_left, y);
    blank_row(win_height(), 1, win_width());
}

// One byte of text output, by the console's rules; the cursor is shown by the caller.
void output_byte(uint8_t c) {
    switch (c) {
    case 7: screen_bell(); break;
    case 8: if (cur_x > 1) --cur_x; break;  // erases nothing
    case 10: ++cur_y; break;                // column kept
    case 13: cur_x = 1; break;
    default:
        screen_put(win_left + cur_x - 1, win_top + cur_y - 1, (uint16_t)(c | (attribute << 8)));
        ++cur_x;
    }
    if (cur_x > win_width()) {
        cur_x = 1;
        cur_y += _wscroll;  // 0: output goes on at the left edge of the same row
    }
    if (cur_y > win_height()) {
        scroll_up();
        cur_y = win_height();
    }
}

// Writes `length` bytes (all up to the NUL when negative); before set-up (host
// without a terminal) they go out as a plain stream.
int output(const char *text, int length) {
    if (length < 0)
        for (length = 0; text[length]; ++length) {}
    if (!screen_attached()) {
        for (int n = 0; n < length; ++n) screen_stream((uint8_t)text[n]);
        return length;
    }
    start();
    for (int n = 0; n < length; ++n) output_byte((uint8_t)text[n]);
    place_cursor();
    return length;
}

// Writes a signed 32-bit number in decimal.
int output_decimal(int32_t value) {
    char digits[12];
    int i = sizeof digits;
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do {
        digits[--i] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[--i] = '-';
    return output(digits + i, (int)sizeof digits - i);
}

}  // namespace

// Back to the state of a fresh start: whole-screen window, cursor and attribute to be
// read from the screen again, no pending key code. For tests.
void console_reset(void) {
    started = 0;
    win_left = win_top = 1;
    win_right = screen_columns;
    win_bottom = screen_rows;
    cur_x = cur_y = 1;
    attribute = 0x07;
    pending_scan = -1;
    directvideo = 1;
    _wscroll = 1;
}

// Sets the window; ignored unless it lies on the screen, corners in order.
void window(int left, int top, int right, int bottom) {
    start();
    if (left < 1 || top < 1 || right > screen_columns || bottom > screen_rows) return;
    if (left > right || top > bottom) return;
    win_left = left;
    win_top = top;
    win_right = right;
    win_bottom = bottom;
    cur_x = cur_y = 1;
    place_cursor();
}

// Moves the cursor within the window; a position outside it is ignored.
void gotoxy(int x, int y) {
    start();
    if (x < 1 || y < 1 || x > win_width() || y > win_height()) return;
    cur_x = x;
    cur_y = y;
    place_cursor();
}

int wherex(void) { start(); return cur_x; }
int wherey(void) { start(); return cur_y; }

// Sets the attribute; the console is started first, so that the start-up's attribute
// under the cursor cannot replace it.
void textattr(int a) {
    start();
    attribute = a & 0xFF;
}

// Blanks the window in the current attribute; cursor to its top-left cell.
void clrscr(void) {
    start();
    for (int y = 1; y <= win_height(); ++y) blank_row(y, 1, win_width());
    cur_x = cur_y = 1;
    place_cursor();
}

int cputs(const char *text) { return output(text, -1); }

int putch(int c) {
    char byte = (char)c;
    output(&byte, 1);
    return c & 0xFF;
}

// Formatted output with "%s" and "%ld" only; anything else is written as it stands.
int cprintf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = 0;
    const char *run = format;
    for (const char *p = format; *p; ) {
        if (p[0] == '%' && p[1] == 's') {
            n += output(run, (int)(p - run));
            const char *s = va_arg(args, const char *);
            n += output(s ? s : "(null)", -1);
            p += 2;
            run = p;
        } else if (p[0] == '%' && p[1] == 'l' && p[2] == 'd') {
            n += output(run, (int)(p - run));
            n += output_decimal(va_arg(args, int32_t));
            p += 3;
            run = p;
        } else {
            ++p;
        }
    }
    n += output(run, -1);
    va_end(args);
    return n;
}

// Copies a block of cells as if the source were read first; the cursor stays.
int movetext(int left, int top, int right, int bottom, int dest_left, int dest_top) {
    start();
    int w = right - left, h = bottom - top;
    if (left < 1 || top < 1 || w < 0 || h < 0 || right > screen_columns || bottom > screen_rows)
        return 0;
    if (dest_left < 1 || dest_top < 1 || dest_left + w > screen_columns ||
        dest_top + h > screen_rows)
        return 0;
    // Rows in the order that never overwrites a source row before it is read (a row
    // copies as if read first).
    bool rows_down = dest_top > top;
    for (int j = 0; j <= h; ++j) {
        int dy = rows_down ? h - j : j;
        screen_copy_row(left, top + dy, w + 1, dest_left, dest_top + dy);
    }
    return 1;
}

void _setcursortype(int type) {
    start();
    screen_cursor_shape(type);
}

// Reads a key; an extended key (character byte 0) gives 0, then its scan code.
int getch(void) {
    start();
    if (pending_scan >= 0) {
        int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    place_cursor();
    uint16_t key = key_read();
    if ((key & 0xFF) == 0) {
        pending_scan = key >> 8;
        return 0;
    }
    return key & 0xFF;
}

int kbhit(void) {
    start();
    return pending_scan >= 0 || key_waiting();
}

}  // namespace vexo
