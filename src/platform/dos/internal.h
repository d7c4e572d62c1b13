// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Pieces the DOS back end's files share among themselves.
#ifndef VEXO_PLATFORM_DOS_INTERNAL_H
#define VEXO_PLATFORM_DOS_INTERNAL_H

#include <stdint.h>

#include "platform/dos/arch.h"

namespace vexo {
namespace dos {

// The one INT 21h helper: raises it with *r (ES is r->es when set, else the data
// segment) and returns AX, or -1 when DOS reports a failure (carry set).
inline int32_t call(arch::regs *r) {
    if (!r->es) r->es = arch::data_segment();
    return (arch::interrupt<0x21>(r) & arch::flag_carry) ? -1 : r->ax;
}

// IOCTL 4400h: the handle's device word in *word (bit 7: a character device; for one,
// bit 0: the console's input); false when DOS does not know the handle.
inline bool device_word(int16_t handle, uint16_t *word) {
    arch::regs r = {};
    r.ax = 0x4400;
    r.bx = (uint16_t)handle;
    if (call(&r) == -1) return false;
    *word = r.dx;
    return true;
}

// What malloc (heap.cpp) takes beyond the bytes asked for: a header before each block,
// and room it keeps free below the stack pointer. A program's heap must offer its
// largest block plus both (the figure mzexe is given, VEXO_DOS_HEAP in the build).
enum { heap_block_header = 4, heap_stack_margin = 512 };

// Notes `path`, the program's own path as DOS gave it, as the file that _creat never
// empties: its canonical name is taken now, while a relative path still means what it
// meant when the program was started.
void note_own_file(const char *path);

// Puts the break (INT 23h) and critical-error (INT 24h) handlers that were there before
// ours back: before the process is handed to another program, which would inherit the
// vectors into code that is about to be overwritten, and at exit. Does nothing once done.
void restore_handlers();

// Whether our break handler has noted a Ctrl-C or Ctrl-Break that DOS found, and the
// note taken back.
bool break_noted();
void clear_break_note();

}  // namespace dos
}  // namespace vexo

#endif
