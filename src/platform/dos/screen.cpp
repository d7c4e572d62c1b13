// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The screen primitives over the PC's text screen: cells read and written in text
// memory directly (B800h in colour, B000h on a monochrome adapter), the cursor and the
// bell through INT 10h.
//
// The installer draws 80 x 25 cells in colour attributes. The screen is made to fit
// when it is first used: a 40-column, graphics or taller text mode is set to 80 x 25
// text (mode 3, or 7 on a monochrome adapter), which is left in place at exit. On a
// monochrome screen each colour attribute is shown by one that such a screen has.
#include "platform/console.h"
#include "platform/dos/arch.h"
#include "platform/dos/bios.h"
#include "platform/screen.h"

namespace vexo {

namespace {

enum { colour_text_memory = 0xB800, mono_text_memory = 0xB000 };
using dos::bios_data;
using dos::bios_equipment;
using dos::bios_last_row;

enum { mode_grey_80 = 2, mode_colour_80 = 3, mode_mono_80 = 7 };
// Attributes of a monochrome screen.
enum { mono_hidden = 0x00, mono_normal = 0x07, mono_bright = 0x0F, mono_bright_underline = 0x09,
       mono_reverse = 0x70, attribute_blink = 0x80 };

bool attached;
bool monochrome;
uint16_t text_memory = colour_text_memory;

uint16_t cell_offset(int x, int y) { return (uint16_t)(((y - 1) * screen_columns + (x - 1)) * 2); }
bool on_screen(int x, int y) { return x >= 1 && y >= 1 && x <= screen_columns && y <= screen_rows; }

// How a colour attribute shows on a monochrome screen, which has normal, bright,
// underlined and reverse cells only: a light background is reverse; a dark colour one
// is a panel, where white text stands out as bright (a heading, the title, as it
// stands out from the yellow text in colour) and text of any other colour is normal;
// bright text on black, which stands apart from the panels as an entry field does, is
// underlined. Blink is kept.
uint8_t mono_attribute(uint8_t colour) {
    uint8_t blink = colour & attribute_blink, background = (colour >> 4) & 7, bright = colour & 8;
    if (background == 7) return blink | mono_reverse;
    if (background != 0) return blink | ((colour & 0x0F) == 0x0F ? mono_bright : mono_normal);
    if ((colour & 0x0F) == 0) return blink | mono_hidden;  // black on black, as in colour
    return blink | (bright ? mono_bright_underline : mono_normal);
}

// A colour attribute that mono_attribute shows as `mono`, so that a cell read and
// written back (a scroll, movetext) looks the same.
uint8_t colour_attribute(uint8_t mono) {
    uint8_t blink = mono & attribute_blink;
    switch (mono & 0x7F) {
    case mono_bright: return blink | 0x1F;              // white text on a panel
    case mono_bright_underline: return blink | 0x0F;    // bright text on black
    default: return mono;
    }
}

// Whether the adapter is monochrome: in mode 7 now, or said so by the BIOS's
// equipment word (initial video mode, bits 4-5: 3 is 80 x 25 monochrome).
bool monochrome_adapter(uint8_t mode) {
    return mode == mode_mono_80 || ((arch::far_read16(bios_data, bios_equipment) >> 4) & 3) == 3;
}

// Whether the mode shows 80 x 25 text. The BIOS of an EGA or later keeps the last
// row's number (0 where it keeps none); a 43- or 50-row screen does not fit.
bool fits_80x25(uint8_t mode, uint8_t columns) {
    if (mode != mode_grey_80 && mode != mode_colour_80 && mode != mode_mono_80) return false;
    uint8_t last_row = arch::far_read8(bios_data, bios_last_row);
    return columns == screen_columns && (last_row == 0 || last_row == screen_rows - 1);
}

}  // namespace

// INT 10h 0Fh gives the mode (bit 7 of AL: a mode set without clearing, on some
// BIOSes) and the columns; a screen that does not fit is set to 80 x 25 text.
void screen_attach(void) {
    if (attached) return;
    attached = true;
    arch::regs r = {};
    r.ax = 0x0F00;
    arch::interrupt<0x10>(&r);
    uint8_t mode = (uint8_t)(r.ax & 0x7F), columns = (uint8_t)(r.ax >> 8);
    monochrome = monochrome_adapter(mode);
    text_memory = monochrome ? mono_text_memory : colour_text_memory;
    if (fits_80x25(mode, columns)) return;
    r = {};
    r.ax = monochrome ? mode_mono_80 : mode_colour_80;  // INT 10h 00h
    arch::interrupt<0x10>(&r);
}

int screen_attached(void) { return 1; }  // text goes to the screen from the start
void screen_stream(uint8_t) {}

uint16_t screen_cell(int x, int y) {
    if (!on_screen(x, y)) return 0;
    uint16_t cell = arch::far_read16(text_memory, cell_offset(x, y));
    if (!monochrome) return cell;
    return (uint16_t)((cell & 0xFF) | (colour_attribute((uint8_t)(cell >> 8)) << 8));
}

void screen_put(int x, int y, uint16_t cell) {
    if (!on_screen(x, y)) return;
    if (monochrome) cell = (uint16_t)((cell & 0xFF) | (mono_attribute((uint8_t)(cell >> 8)) << 8));
    arch::far_write16(text_memory, cell_offset(x, y), cell);
}

// Cell by cell, backwards where the span moves right within its row. The cells are
// the adapter's own already: no monochrome mapping.
void screen_copy_row(int x, int y, int width, int to_x, int to_y) {
    bool backwards = to_y == y && to_x > x;
    for (int i = 0; i < width; ++i) {
        int dx = backwards ? width - 1 - i : i;
        uint16_t cell = arch::far_read16(text_memory, cell_offset(x + dx, y));
        arch::far_write16(text_memory, cell_offset(to_x + dx, to_y), cell);
    }
}

// INT 10h 02h on page 0.
void screen_cursor(int x, int y) {
    arch::regs r = {};
    r.ax = 0x0200;
    r.dx = (uint16_t)(((y - 1) << 8) | ((x - 1) & 0xFF));
    arch::interrupt<0x10>(&r);
}

// INT 10h 03h on page 0.
void screen_where(int *x, int *y) {
    arch::regs r = {};
    r.ax = 0x0300;
    arch::interrupt<0x10>(&r);
    *x = (r.dx & 0xFF) + 1;
    *y = (r.dx >> 8) + 1;
}

// INT 10h 01h: the underline on the cell's last two scan lines (6-7 of a colour cell,
// 11-12 of a monochrome one), bit 5 of the start line to hide it.
void screen_cursor_shape(int type) {
    arch::regs r = {};
    r.ax = 0x0100;
    uint16_t last = monochrome ? 0x0C : 0x07;
    r.cx = type == _NOCURSOR ? 0x2000 : type == _SOLIDCURSOR ? last : (uint16_t)(((last - 1) << 8) | last);
    arch::interrupt<0x10>(&r);
}

// The BIOS teletype rings the bell for byte 7 and writes nothing.
void screen_bell(void) {
    arch::regs r = {};
    r.ax = 0x0E07;
    arch::interrupt<0x10>(&r);
}

}  // namespace vexo
