// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// CONFIG.EXE of the sample product, for DOS: the hardware configuration utility the
// installer offers to start from the destination directory. It has nothing to set up;
// it says how it was started and ends with a status of its own, so that whoever
// started the installer can see that it ran, and ran without parameters.
#include "platform/dos.h"
#include "platform/entry.h"

namespace vexo {

namespace {

enum { status_plain = 42, status_with_parameters = 43 };

void say(const char *text) {
    uint16_t n = 0;
    while (text[n]) ++n;
    _write(1, text, n);  // standard output
}

}  // namespace

int main(int argc, char **argv) {
    say("VEXO hardware configuration, started as ");
    say(argv[0]);
    say(argc > 1 ? " with parameters\r\n" : "\r\n");
    return argc > 1 ? status_with_parameters : status_plain;
}

}  // namespace vexo
