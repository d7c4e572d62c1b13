// The console primitives over the PC's colour text screen: cells read and written in
// B800h text memory directly, the cursor through INT 10h, keys read through INT 16h
// and tested for through DOS, and the speaker and the delay that console.h declares.
#include "platform/console.h"
#include "platform/dos/arch.h"
#include "platform/dos/internal.h"
#include "platform/screen.h"

namespace vexo {

namespace {

enum { text_memory = 0xB800, bios_data = 0x40, bios_ticks = 0x6C };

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

// INT 16h 10h. The grey cursor keys come with E0h as their character: as the
// keypad's keys they are extended keys, character 0.
uint16_t key_read(void) {
    arch::regs r = {};
    r.ax = 0x1000;
    arch::interrupt<0x16>(&r);
    if ((r.ax & 0xFF) == 0xE0 && (r.ax >> 8) != 0) r.ax &= 0xFF00;
    return r.ax;
}

// Whether standard input is the console (INT 21h 4400h: a character device, bit 7,
// that is the console input, bit 0). Redirected, DOS would answer for the file.
static bool input_is_console(void) {
    arch::regs r = {};
    r.ax = 0x4400;
    r.bx = 0;
    return dos::call(&r) != -1 && (r.dx & 0x81) == 0x81;
}

// INT 21h 0Bh: AL FFh while a key waits; the key stays in the buffer. Asked of DOS,
// not the BIOS, so that DOS sees a waiting Ctrl-C or Ctrl-Break and ends the program.
// 0Bh defines no carry: AL is the whole answer. With standard input redirected it
// would speak of the file while the keys come from the keyboard: the BIOS is asked
// then (INT 16h 11h, zero flag clear while a key waits).
int key_waiting(void) {
    arch::regs r = {};
    if (!input_is_console()) {
        r.ax = 0x1100;
        return !(arch::interrupt<0x16>(&r) & arch::flag_zero);
    }
    r.ax = 0x0B00;
    dos::call(&r);
    return (r.ax & 0xFF) != 0;
}

// Timer channel 2 drives the speaker at 1,193,182 / divisor Hz.
void sound(unsigned hz) {
    if (hz < 19) hz = 19;  // the divisor must fit 16 bits
    uint16_t divisor = (uint16_t)(1193182u / hz);
    arch::out8(0x43, 0xB6);
    arch::out8(0x42, (uint8_t)divisor);
    arch::out8(0x42, (uint8_t)(divisor >> 8));
    arch::out8(0x61, (uint8_t)(arch::in8(0x61) | 3));
}

void nosound(void) { arch::out8(0x61, (uint8_t)(arch::in8(0x61) & ~3)); }

// INT 15h 86h waits CX:DX microseconds. Where the BIOS lacks it (carry set), the
// wait counts the 55 ms timer ticks instead.
void delay(unsigned milliseconds) {
    uint32_t us = (uint32_t)milliseconds * 1000u;
    arch::regs r = {};
    r.ax = 0x8600;
    r.cx = (uint16_t)(us >> 16);
    r.dx = (uint16_t)us;
    if (!(arch::interrupt<0x15>(&r) & arch::flag_carry)) return;
    uint16_t ticks = (uint16_t)((milliseconds + 54) / 55);
    uint16_t start = arch::far_read16(bios_data, bios_ticks);
    while ((uint16_t)(arch::far_read16(bios_data, bios_ticks) - start) < ticks) {}
}

}  // namespace vexo
