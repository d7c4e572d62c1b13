// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The report lines of the DOS programs that the tests and benchmarks run in DOSBox:
// text and decimal numbers to standard output.
#ifndef VEXO_TESTS_DOS_SAY_H
#define VEXO_TESTS_DOS_SAY_H

#include "platform/dos.h"

namespace vexo {

inline void say(const char *text) {
    uint16_t n = 0;
    while (text[n]) ++n;
    _write(1, text, n);
}

inline void say_number(int32_t n) {
    char digits[12];
    int at = 11;
    digits[at] = 0;
    uint32_t u = n < 0 ? (uint32_t)-n : (uint32_t)n;
    do digits[--at] = (char)('0' + u % 10); while ((u /= 10) != 0);
    if (n < 0) digits[--at] = '-';
    say(digits + at);
}

}  // namespace vexo

#endif
