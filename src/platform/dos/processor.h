// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The processor check of the start-up code (start.S), which must run on any x86 and
// so uses 8086 instructions only, before the first 386 instruction.
//
// In real mode FLAGS bits 12-15 tell the processors apart: an 8086 or 80186 (and the
// V20, V30) holds all four set, whatever is written to them; an 80286 holds bits 12-14
// (IOPL and NT) clear; a 386 or later lets software change them (in virtual-8086 mode
// IOPL stays as the monitor set it, but NT still changes). The check writes FLAGS with
// bits 12-15 clear, reads it back, then with bits 12-14 set, and reads it back again.
// The bit masks are shared with start.S; processor_is_386 is the same decision in C++,
// for the host's tests.
#ifndef VEXO_PLATFORM_DOS_PROCESSOR_H
#define VEXO_PLATFORM_DOS_PROCESSOR_H

#define PROCESSOR_FLAGS_HIGH 0xF000     // bits 12-15: an 8086 never clears them
#define PROCESSOR_FLAGS_IOPL_NT 0x7000  // bits 12-14: an 80286 never sets one in real mode

#ifndef __ASSEMBLER__
#include <stdint.h>

namespace vexo {
namespace dos {

// Whether the processor is a 386 or later, from FLAGS as read back after writing it
// with bits 12-15 clear (`cleared`) and with bits 12-14 set (`set`).
constexpr bool processor_is_386(uint16_t cleared, uint16_t set) {
    return (cleared & PROCESSOR_FLAGS_HIGH) != PROCESSOR_FLAGS_HIGH && (set & PROCESSOR_FLAGS_IOPL_NT) != 0;
}

}  // namespace dos
}  // namespace vexo
#endif

#endif
