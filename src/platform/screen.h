// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The few screen and key primitives that each target provides and that the shared
// console rules (console.cpp) are written over. Positions are whole-screen, 1-based.
#ifndef VEXO_PLATFORM_SCREEN_H
#define VEXO_PLATFORM_SCREEN_H

#include <stdint.h>

namespace vexo {

// Makes the screen ready for drawing (host: starts the terminal). Called by every
// console routine but text output; a no-op once done.
void screen_attach(void);
// Nonzero once the screen is ready. Text written before that goes to screen_stream.
int screen_attached(void);
// Text output before the screen is set up: the byte goes out as a plain stream.
void screen_stream(uint8_t c);

// A cell: character in the low byte, attribute in the high byte.
uint16_t screen_cell(int x, int y);
void screen_put(int x, int y, uint16_t cell);
// Copies `width` cells of row y from column x to row to_y at column to_x, as if they
// were all read first; both spans lie on the screen.
void screen_copy_row(int x, int y, int width, int to_x, int to_y);
// The hardware cursor's place and shape (0 hidden, 2 underline).
void screen_cursor(int x, int y);
// Where the hardware cursor stands; read once, when the console is first used.
void screen_where(int *x, int *y);
void screen_cursor_shape(int type);
// Output byte 7.
void screen_bell(void);

// Keys as BIOS key words: scan code in the high byte, character in the low byte
// (0 for an extended key). key_read waits; key_waiting takes none.
uint16_t key_read(void);
int key_waiting(void);

// Shared console state back to that of a fresh start (for tests).
void console_reset(void);

}  // namespace vexo

#endif
