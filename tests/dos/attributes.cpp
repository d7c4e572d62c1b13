// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// ATTRIBS.EXE: the attributes DOS keeps for each file named on its command line
// (INT 21h 4300h), one line each to standard output: "NAME ATTRIBUTES" in decimal, or
// "NAME -" where DOS finds no such file. The DOSBox tests read with it what the
// installer's files were created with.
#include "platform/dos.h"
#include "platform/dos/internal.h"
#include "platform/entry.h"
#include "say.h"

namespace vexo {

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        arch::regs r = {};
        r.ax = 0x4300;
        r.dx = (uint16_t)(uintptr_t)argv[i];
        bool found = dos::call(&r) != -1;
        say(argv[i]);
        say(" ");
        if (found) {
            say_number(r.cx);
        } else {
            say("-");
        }
        say("\r\n");
    }
    return 0;
}

}  // namespace vexo
