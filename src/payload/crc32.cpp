// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// CRC-32 a block of bytes at a time through as many 256-entry tables: the target's
// crc32_slices.h gives the block loop (DOS: slicing by 16 in 386 assembly) and the
// block's size. Against one byte at a time it takes under a third of the
// instructions, which is what a slow machine pays for the check. The tables are made
// on first use: 16 KB of the DOS data segment's uninitialised part rather than as much
// more of the program file. The host has its own crc32.cpp (payload/host), libdeflate's.
#include "payload/crc32.h"

#include "crc32_slices.h"

namespace vexo {

namespace {

// table[0][n] is the CRC register after the eight bits of n; table[k][n] after those
// and k zero bytes more.
uint32_t table[crc32_slice][256];
bool table_made;

void make_table() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? crc32_polynomial ^ (c >> 1) : c >> 1;
        table[0][n] = c;
    }
    for (int k = 1; k < crc32_slice; ++k)
        for (int n = 0; n < 256; ++n) table[k][n] = (table[k - 1][n] >> 8) ^ table[0][table[k - 1][n] & 0xFF];
    table_made = true;
}

}  // namespace

uint32_t crc32_add(uint32_t crc, const uint8_t *data, uint32_t count) {
    if (!table_made) make_table();
    uint32_t blocks = count / crc32_slice;
    uint32_t c = crc32_slices(~crc, data, blocks, table);
    for (const uint8_t *p = data + blocks * crc32_slice, *end = data + count; p != end; ++p)
        c = table[0][(uint8_t)(c ^ *p)] ^ (c >> 8);
    return ~c;
}

}  // namespace vexo
