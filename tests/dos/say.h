// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The report lines of the DOS programs that the tests and benchmarks run in DOSBox:
// text and decimal numbers to standard output; and the names of the numbered files
// they read and write.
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

// "C12.LZW" for letter 'C', number 12 and extension ".LZW".
inline void name_of(char *name, char letter, uint16_t n, const char *extension) {
    char digits[6];
    int count = 0;
    do digits[count++] = (char)('0' + n % 10); while ((n /= 10) != 0);
    *name++ = letter;
    while (count > 0) *name++ = digits[--count];
    while ((*name++ = *extension++) != 0) {}
}

}  // namespace vexo

#endif
