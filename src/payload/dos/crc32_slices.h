// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The CRC-32's inner loop on DOS, for payload/crc32.cpp: slicing by 16, 38
// instructions a block of 16 bytes, which is what a slow machine (and DOSBox, which
// charges about a cycle an instruction) pays for the check; by 8 it took 21 for 8
// bytes, and gcc makes some 34. The 16 KB of tables lie in the data segment's
// uninitialised part, which the build's size check counts. The 386's 32-bit registers
// and scaled addressing in real mode: the tables lie in the data segment, so every
// address is an offset below 64 KB. The first word is loaded and combined with the
// register; the other twelve bytes are taken straight from memory, which spares their
// loads and shifts.
#ifndef VEXO_PAYLOAD_DOS_CRC32_SLICES_H
#define VEXO_PAYLOAD_DOS_CRC32_SLICES_H

#include <stdint.h>

namespace vexo {

// Bytes taken per step, and so the number of tables.
enum { crc32_slice = 16 };

// Table k starts k KB into the tables (the displacements below).
static_assert(crc32_slice == 16 && sizeof(uint32_t[256]) == 1024, "the loop is written for 16 tables of 1 KB");

// The CRC register `c` (kept inverted by the caller) after `blocks` blocks of
// crc32_slice bytes from `data`, through the crc32_slice tables at `table`:
// table[0][n] is the register after the eight bits of n from zero, table[k][n] after
// those and k zero bytes more.
inline uint32_t crc32_slices(uint32_t c, const uint8_t *data, uint32_t blocks,
                             const uint32_t (*table)[256]) {
    uint32_t word, index;
    __asm__(
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n"
        "1:\n\t"
        "lodsl (%[data]), %[word]\n\t"
        "xorl %[c], %[word]\n\t"
        "movzbl %b[word], %[index]\n\t"
        "movl 15360(%[table],%[index],4), %[c]\n\t"
        "movzbl %h[word], %[index]\n\t"
        "xorl 14336(%[table],%[index],4), %[c]\n\t"
        "shrl $16, %[word]\n\t"
        "movzbl %b[word], %[index]\n\t"
        "xorl 13312(%[table],%[index],4), %[c]\n\t"
        "movzbl %h[word], %[index]\n\t"
        "xorl 12288(%[table],%[index],4), %[c]\n\t"
        "movzbl (%[data]), %[index]\n\t"
        "xorl 11264(%[table],%[index],4), %[c]\n\t"
        "movzbl 1(%[data]), %[index]\n\t"
        "xorl 10240(%[table],%[index],4), %[c]\n\t"
        "movzbl 2(%[data]), %[index]\n\t"
        "xorl 9216(%[table],%[index],4), %[c]\n\t"
        "movzbl 3(%[data]), %[index]\n\t"
        "xorl 8192(%[table],%[index],4), %[c]\n\t"
        "movzbl 4(%[data]), %[index]\n\t"
        "xorl 7168(%[table],%[index],4), %[c]\n\t"
        "movzbl 5(%[data]), %[index]\n\t"
        "xorl 6144(%[table],%[index],4), %[c]\n\t"
        "movzbl 6(%[data]), %[index]\n\t"
        "xorl 5120(%[table],%[index],4), %[c]\n\t"
        "movzbl 7(%[data]), %[index]\n\t"
        "xorl 4096(%[table],%[index],4), %[c]\n\t"
        "movzbl 8(%[data]), %[index]\n\t"
        "xorl 3072(%[table],%[index],4), %[c]\n\t"
        "movzbl 9(%[data]), %[index]\n\t"
        "xorl 2048(%[table],%[index],4), %[c]\n\t"
        "movzbl 10(%[data]), %[index]\n\t"
        "xorl 1024(%[table],%[index],4), %[c]\n\t"
        "movzbl 11(%[data]), %[index]\n\t"
        "xorl (%[table],%[index],4), %[c]\n\t"
        "addl $12, %[data]\n\t"
        "decl %%ecx\n\t"  // loop's jump is too short for the body
        "jnz 1b\n"
        "2:"
        : [c] "+d"(c), [data] "+S"(data), "+c"(blocks), [word] "=&a"(word), [index] "=&b"(index)
        : [table] "D"(table), "m"(*(const uint8_t(*)[])data), "m"(*(const uint32_t(*)[crc32_slice][256])table)
        : "cc");
    return c;
}

}  // namespace vexo

#endif
