// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The BIOS data area at segment 40h: the fields the DOS back end reads there.
#ifndef VEXO_PLATFORM_DOS_BIOS_H
#define VEXO_PLATFORM_DOS_BIOS_H

namespace vexo {
namespace dos {

enum {
    bios_data = 0x40,        // its segment
    bios_equipment = 0x10,   // word: bits 4-5 the initial video mode, 3 for 80 x 25 monochrome
    bios_key_head = 0x1A,    // word: offset of the keyboard buffer's oldest key word
    bios_key_tail = 0x1C,    // word: offset where the next key word goes (head: empty)
    bios_ticks = 0x6C,       // dword: timer ticks since midnight, 18.2 a second
    bios_key_start = 0x80,   // word: offset of the keyboard buffer's first byte
    bios_key_end = 0x82,     // word: offset just after its last byte
    bios_last_row = 0x84,    // byte: the text screen's last row (EGA and later; 0 elsewhere)
};

}  // namespace dos
}  // namespace vexo

#endif
