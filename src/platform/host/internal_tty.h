// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The real terminal's seams for the cell store, the keys and the clock (tty.cpp).
#ifndef VEXO_PLATFORM_HOST_INTERNAL_TTY_H
#define VEXO_PLATFORM_HOST_INTERNAL_TTY_H

namespace vexo {
namespace host {

// Start (exits with status 2 when unusable), draw the cells and the cursor, read a
// key (blocking, or -1 when none waits), ring the bell.
void terminal_start();
bool terminal_started();
void terminal_draw();
int terminal_key(bool wait, bool *is_function_key);
void terminal_bell();

}  // namespace host
}  // namespace vexo

#endif
