// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The CRC-32's inner loop on DOS, for payload/dos/crc32.cpp: slicing by 16, 38
// instructions a block of 16 bytes, which is what a slow machine (and DOSBox, which
// charges about a cycle an instruction) pays for the check; by 8 it took 21 for 8
// bytes, and gcc makes some 34. The 16 KB of tables lie outside the data segment, in
// a block of their own (far_alloc) reached through FS, which gcc never uses: the data
// segment is full. The 386's 32-bit registers and scaled addressing in real mode: the
// tables begin at offset 0 of their segment, so every address is an offset below
// 64 KB. The first word is loaded and combined with the register; the other twelve
// bytes are taken straight from memory, which spares their loads and shifts.
#ifndef VEXO_PAYLOAD_DOS_CRC32_SLICES_H
#define VEXO_PAYLOAD_DOS_CRC32_SLICES_H

#include <stdint.h>

namespace vexo {

// Bytes taken per step, and so the number of tables.
enum { crc32_slice = 16 };

// Table k starts k KB into the tables (the displacements below).
static_assert(crc32_slice == 16 && sizeof(uint32_t[256]) == 1024, "the loop is written for 16 tables of 1 KB");

// The CRC register `c` (kept inverted by the caller) after `blocks` blocks of
// crc32_slice bytes from `data`, through the crc32_slice tables at offset 0 of segment
// `tables`:
// table[0][n] is the register after the eight bits of n from zero, table[k][n] after
// those and k zero bytes more.
inline uint32_t crc32_slices(uint32_t c, const uint8_t *data, uint32_t blocks, uint16_t tables) {
    uint32_t word, index;
    __asm__ volatile(
        "movw %w[tables], %%fs\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n"
        "1:\n\t"
        "lodsl (%[data]), %[word]\n\t"
        "xorl %[c], %[word]\n\t"
        "movzbl %b[word], %[index]\n\t"
        "movl %%fs:15360(,%[index],4), %[c]\n\t"
        "movzbl %h[word], %[index]\n\t"
        "xorl %%fs:14336(,%[index],4), %[c]\n\t"
        "shrl $16, %[word]\n\t"
        "movzbl %b[word], %[index]\n\t"
        "xorl %%fs:13312(,%[index],4), %[c]\n\t"
        "movzbl %h[word], %[index]\n\t"
        "xorl %%fs:12288(,%[index],4), %[c]\n\t"
        "movzbl (%[data]), %[index]\n\t"
        "xorl %%fs:11264(,%[index],4), %[c]\n\t"
        "movzbl 1(%[data]), %[index]\n\t"
        "xorl %%fs:10240(,%[index],4), %[c]\n\t"
        "movzbl 2(%[data]), %[index]\n\t"
        "xorl %%fs:9216(,%[index],4), %[c]\n\t"
        "movzbl 3(%[data]), %[index]\n\t"
        "xorl %%fs:8192(,%[index],4), %[c]\n\t"
        "movzbl 4(%[data]), %[index]\n\t"
        "xorl %%fs:7168(,%[index],4), %[c]\n\t"
        "movzbl 5(%[data]), %[index]\n\t"
        "xorl %%fs:6144(,%[index],4), %[c]\n\t"
        "movzbl 6(%[data]), %[index]\n\t"
        "xorl %%fs:5120(,%[index],4), %[c]\n\t"
        "movzbl 7(%[data]), %[index]\n\t"
        "xorl %%fs:4096(,%[index],4), %[c]\n\t"
        "movzbl 8(%[data]), %[index]\n\t"
        "xorl %%fs:3072(,%[index],4), %[c]\n\t"
        "movzbl 9(%[data]), %[index]\n\t"
        "xorl %%fs:2048(,%[index],4), %[c]\n\t"
        "movzbl 10(%[data]), %[index]\n\t"
        "xorl %%fs:1024(,%[index],4), %[c]\n\t"
        "movzbl 11(%[data]), %[index]\n\t"
        "xorl %%fs:0(,%[index],4), %[c]\n\t"
        "addl $12, %[data]\n\t"
        "decl %%ecx\n\t"  // loop's jump is too short for the body
        "jnz 1b\n"
        "2:"
        : [c] "+d"(c), [data] "+S"(data), "+c"(blocks), [word] "=&a"(word), [index] "=&b"(index)
        : [tables] "r"(tables), "m"(*(const uint8_t(*)[])data)
        : "cc", "memory");
    return c;
}

}  // namespace vexo

#endif
