// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The DOS key codes, for the installer that reads them and for the host back end that
// makes them from a terminal's keys.
//
// The BIOS gives a key as a key word: the scan code in the high byte, the character in
// the low byte. getch gives the character; for an extended key (character 0) it gives
// 0 and then the scan code on the next call.
#ifndef VEXO_PLATFORM_KEYS_H
#define VEXO_PLATFORM_KEYS_H

#include <stdint.h>

namespace vexo {

// Character codes.
enum {
    key_backspace = 8,
    key_ctrl_j = 10,
    key_enter = 13,
    key_escape = 27,
};

// Scan codes: of the keys that also give a character, and of the extended keys.
enum {
    scan_escape = 1,
    scan_backspace = 14,
    scan_tab = 15,  // with Shift, an extended key
    scan_enter = 28,
    // The first key of each letter row (Q to P, A to L, Z to M follow in order), J, and
    // Alt+1, which DOS gives as an extended key (Alt+2 to Alt+0 follow).
    scan_q = 16, scan_a = 30, scan_j = 36, scan_z = 44, scan_alt_1 = 120,
    scan_f1 = 59, scan_f2 = 60, scan_f3 = 61, scan_f4 = 62, scan_f5 = 63,
    scan_f6 = 64, scan_f7 = 65, scan_f8 = 66, scan_f9 = 67, scan_f10 = 68,
    scan_home = 71,
    scan_up = 72,
    scan_page_up = 73,
    scan_left = 75,
    scan_right = 77,
    scan_end = 79,
    scan_down = 80,
    scan_page_down = 81,
    scan_insert = 82,
    scan_delete = 83,
};

// The key word of a key: its scan code and its character, 0 for an extended key.
constexpr uint16_t key_word(uint8_t scan, uint8_t character = 0) {
    return (uint16_t)(scan << 8 | character);
}

}  // namespace vexo

#endif
