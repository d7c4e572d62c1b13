// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The cell store's seams for the terminal, the keys and the clock (screen.cpp).
#ifndef VEXO_PLATFORM_HOST_INTERNAL_SCREEN_H
#define VEXO_PLATFORM_HOST_INTERNAL_SCREEN_H

namespace vexo {
namespace host {

// True while tests drive the console (no terminal).
bool headless();
// Draws the terminal when output has waited long enough; the terminal notes each
// draw. The hardware cursor's shape (0 hidden, 2 underline), for the terminal's
// drawing (its place and the cells are platform/screen.h's).
void draw_if_due();
void note_drawn();
int cursor_shape();

}  // namespace host
}  // namespace vexo

#endif
