// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// What terminfo knows of the terminal on standard output, asked before curses takes
// it over. Kept apart from tty.cpp: term.h defines every capability's name as a macro
// (lines, columns, key_home...), which would clash with the names used there.
#include <curses.h>
#include <term.h>

#include "platform/host/internal_terminfo.h"

namespace vexo {
namespace host {

bool terminfo_screen(bool *places_cursor, int *width, int *height) {
    int found = 0;
    if (setupterm(nullptr, 1, &found) != OK) return false;
    const char *cup = tigetstr("cup");
    *places_cursor = cup && cup != (const char *)-1;
    *width = tigetnum("cols");
    *height = tigetnum("lines");
    del_curterm(cur_term);  // newterm sets up its own
    return true;
}

}  // namespace host
}  // namespace vexo
