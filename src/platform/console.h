// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Text console: the Borland-style routines the installer draws and reads keys with.
//
// Coordinates are 1-based, column first. window() and movetext() take whole-screen
// positions; gotoxy(), wherex() and wherey() are relative to the current window.
// Attributes are PC text attributes: bits 0-3 foreground, 4-6 background, 7 blink.
#ifndef VEXO_PLATFORM_CONSOLE_H
#define VEXO_PLATFORM_CONSOLE_H

#include <stdint.h>

namespace vexo {

// Screen size the installer assumes (80 x 25 colour text).
enum { screen_columns = 80, screen_rows = 25 };

// Cursor shapes for _setcursortype.
enum { _NOCURSOR = 0, _SOLIDCURSOR = 1, _NORMALCURSOR = 2 };

extern int directvideo;  // 1 at start; kept for compatibility, no visible effect
extern int _wscroll;     // rows advanced when output passes the window's right edge

void window(int left, int top, int right, int bottom);
void gotoxy(int x, int y);
int wherex(void);
int wherey(void);
void textattr(int attribute);
void clrscr(void);
int cputs(const char *text);
int putch(int c);
// Formats "%s" (a string) and "%ld" (an int32_t), nothing else, then writes as cputs.
int cprintf(const char *format, ...);
int movetext(int left, int top, int right, int bottom, int dest_left, int dest_top);
void _setcursortype(int type);
// Waits for a key; an extended key gives 0, then its scan code on the next call.
int getch(void);
// Nonzero while a key (or the second code of an extended key) waits; takes none.
int kbhit(void);
void sound(unsigned hz);
void nosound(void);
void delay(unsigned milliseconds);

}  // namespace vexo

#endif
