// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Terminfo's answers for the terminal's start (terminfo.cpp).
#ifndef VEXO_PLATFORM_HOST_INTERNAL_TERMINFO_H
#define VEXO_PLATFORM_HOST_INTERNAL_TERMINFO_H

namespace vexo {
namespace host {

// Terminfo's entry for TERM's terminal on standard output: false when there is none;
// else whether it can place the cursor, and its size, which ncurses takes from the
// terminal itself where it can (window size, LINES, COLUMNS).
bool terminfo_screen(bool *places_cursor, int *width, int *height);

}  // namespace host
}  // namespace vexo

#endif
