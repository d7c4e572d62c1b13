// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The host's cell store: the 80 x 25 cells (character and attribute) and the hardware
// cursor, behind the screen primitives the shared console rules use. The terminal
// shows them (tty.cpp); tests read them directly.
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/host/internal_files.h"
#include "platform/host/internal_keys.h"
#include "platform/host/internal_screen.h"
#include "platform/host/internal_sound_clock.h"
#include "platform/host/internal_tty.h"
#include "platform/host/test_hooks.h"
#include "platform/screen.h"

namespace vexo {

namespace host {
namespace {
uint16_t cells[screen_rows][screen_columns];  // character low byte, attribute high byte
int cursor_x = 1, cursor_y = 1;               // hardware cursor, whole-screen
int cursor_type = _NORMALCURSOR;
bool headless_mode = false;

// Output is drawn when the installer reads or tests a key or pauses, and besides that
// once it has waited this long, so that a long copy shows the name it works on.
const int64_t draw_wait_ms = 50;
bool output_waiting = false;  // cells changed since the terminal was last drawn
int64_t waiting_since_ms = 0;
// The clock is read once for this many cell changes while output waits: the copy loop
// scrolls its list a cell at a time, hundreds of cells a file.
const unsigned changes_per_look = 64;
unsigned changes_unlooked = 0;

// A cheap monotonic clock (a few milliseconds' resolution is plenty here).
int64_t now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// A cell changed: the first change starts the wait, later ones draw once it is over.
void note_output() {
    if (!terminal_started()) return;
    if (!output_waiting) {
        output_waiting = true;
        waiting_since_ms = now_ms();
        changes_unlooked = 0;
    } else if (++changes_unlooked == changes_per_look) {
        changes_unlooked = 0;
        draw_if_due();
    }
}
}  // namespace

bool headless() { return headless_mode; }

void draw_if_due() {
    if (output_waiting && now_ms() - waiting_since_ms >= draw_wait_ms) terminal_draw();
}

void note_drawn() { output_waiting = false; }

// Blank light grey on black, cursor at the top-left and visible.
static void clear_cells() {
    for (auto &row : cells)
        for (auto &c : row) c = 0x0720;
    cursor_x = cursor_y = 1;
    cursor_type = _NORMALCURSOR;
}

void console_headless() {
    headless_mode = true;
    clear_cells();
    console_reset();
    reset_keys();
    reset_clock();
}

uint16_t cell(int x, int y) {
    if (x < 1 || y < 1 || x > screen_columns || y > screen_rows) return 0;
    return cells[y - 1][x - 1];
}

std::string row_text(int y) { return row_text(y, 1, screen_columns); }

std::string row_text(int y, int from, int to) {
    std::string text;
    for (int x = from; x <= to; ++x) text += (char)(cell(x, y) & 0xFF);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void cursor(int *x, int *y, int *shape) {
    *x = cursor_x;
    *y = cursor_y;
    *shape = cursor_type;
}

int cursor_shape() { return cursor_type; }

}  // namespace host

// Tests have their cells from the start; the real console starts the terminal at
// its first use, and text written before that goes to standard output as it is.
void screen_attach(void) {
    if (!host::headless_mode && !host::terminal_started()) {
        host::clear_cells();
        host::terminal_start();
        host::set_transfer_hook(host::draw_if_due);  // a long copy draws what waits
    }
}

int screen_attached(void) { return host::headless_mode || host::terminal_started(); }

void screen_stream(uint8_t c) {
    char byte = (char)c;
    (void)!::write(1, &byte, 1);
}

uint16_t screen_cell(int x, int y) { return host::cell(x, y); }

void screen_put(int x, int y, uint16_t value) {
    if (x < 1 || y < 1 || x > screen_columns || y > screen_rows) return;
    host::cells[y - 1][x - 1] = value;
    host::note_output();
}

void screen_copy_row(int x, int y, int width, int to_x, int to_y) {
    memmove(&host::cells[to_y - 1][to_x - 1], &host::cells[y - 1][x - 1], (size_t)width * sizeof(uint16_t));
    host::note_output();
}

void screen_cursor(int x, int y) {
    host::cursor_x = x;
    host::cursor_y = y;
}

void screen_where(int *x, int *y) {
    *x = host::cursor_x;
    *y = host::cursor_y;
}

void screen_cursor_shape(int type) { host::cursor_type = type; }

void screen_bell(void) {
    host::record_sound(-1);
    if (!host::headless_mode) host::terminal_bell();
}

}  // namespace vexo
