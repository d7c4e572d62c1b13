// The screen primitives over the PC's colour text screen: cells read and written in
// B800h text memory directly, the cursor and the bell through INT 10h.
#include "platform/console.h"
#include "platform/dos/arch.h"
#include "platform/screen.h"

namespace vexo {

namespace {

enum { text_memory = 0xB800 };

uint16_t cell_offset(int x, int y) { return (uint16_t)(((y - 1) * screen_columns + (x - 1)) * 2); }
bool on_screen(int x, int y) { return x >= 1 && y >= 1 && x <= screen_columns && y <= screen_rows; }

}  // namespace

// The text screen is always there on DOS.
void screen_attach(void) {}
int screen_attached(void) { return 1; }
void screen_stream(uint8_t) {}

uint16_t screen_cell(int x, int y) {
    return on_screen(x, y) ? arch::far_read16(text_memory, cell_offset(x, y)) : 0;
}

void screen_put(int x, int y, uint16_t cell) {
    if (on_screen(x, y)) arch::far_write16(text_memory, cell_offset(x, y), cell);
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

// INT 10h 01h: scan lines 6-7 for the underline, bit 5 of the start line to hide it.
void screen_cursor_shape(int type) {
    arch::regs r = {};
    r.ax = 0x0100;
    r.cx = type == _NOCURSOR ? 0x2000 : type == _SOLIDCURSOR ? 0x0007 : 0x0607;
    arch::interrupt<0x10>(&r);
}

// The BIOS teletype rings the bell for byte 7 and writes nothing.
void screen_bell(void) {
    arch::regs r = {};
    r.ax = 0x0E07;
    arch::interrupt<0x10>(&r);
}

}  // namespace vexo
