// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The Program Segment Prefix that DOS builds ahead of every program, the memory
// control block ahead of its memory, and the environment block it points to.
//
// The environment block holds "NAME=value" strings, each ended by a NUL, then an
// empty string, then a count word (1) and the program's full path, NUL-terminated.
#ifndef VEXO_PLATFORM_DOS_PSP_H
#define VEXO_PLATFORM_DOS_PSP_H

#include <stdint.h>

namespace vexo {
namespace dos {

enum {
    psp_memory_top = 0x02,   // word: first segment after the program's memory block
    psp_int23 = 0x0E,        // dword: the INT 23h vector DOS found at the start, and puts
    psp_int24 = 0x12,        // back when the program ends; the same for INT 24h
    psp_environment = 0x2C,  // word: segment of the environment block, 0 for none
    psp_fcb1 = 0x5C,         // the two default FCBs, 16 bytes each: drive, 11-byte name
    psp_fcb2 = 0x6C,
    psp_tail = 0x80,         // byte count, then the command tail, ended by CR
    psp_tail_size = 0x80,    // count byte and tail together
    psp_paragraphs = 0x10,   // the PSP's size: a program's image starts this far above it
    mcb_size = 0x03,         // word of the memory control block (the paragraph below a
                             // block): the block's size in paragraphs
};

// Our PSP's segment, kept by the start-up code.
extern uint16_t psp;

// Bytes of the environment strings of block `env`, their closing empty string
// included: the offset of the count word. 0 when env is 0 (no environment).
uint16_t environment_length(uint16_t env);

}  // namespace dos
}  // namespace vexo

#endif
