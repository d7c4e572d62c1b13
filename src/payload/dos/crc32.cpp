// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// CRC-32 on DOS, a block of 16 bytes at a time through as many 256-entry tables
// (crc32_slices.h, in 386 assembly). Against one byte at a time it takes under a
// third of the instructions, which is what a slow machine pays for the check. The
// tables are made on first use, in 16 KB outside the full data segment (far_alloc;
// on DOS a far block's number is its segment, which the loop loads into FS); the
// first table is also kept in the data segment, for the bytes behind the last block,
// and serves alone, a byte at a time, when DOS has no 16 KB to spare. The host has
// its own crc32.cpp (payload/host), libdeflate's.
#include "payload/crc32.h"

#include "crc32_slices.h"
#include "platform/dos.h"

namespace vexo {

namespace {

// first[n] is the CRC register after the eight bits of n; table k of the slices holds
// at n the register after those and k zero bytes more.
uint32_t first[256];
uint16_t slices;  // the far block of the crc32_slice tables; 0: none
bool tables_made;

enum { table_bytes = sizeof first };

void make_tables() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? crc32_polynomial ^ (c >> 1) : c >> 1;
        first[n] = c;
    }
    tables_made = true;
    slices = far_alloc(crc32_slice * table_bytes);
    if (!slices) return;
    far_put(slices, 0, first, table_bytes);
    for (uint16_t k = 1; k < crc32_slice; ++k)
        for (uint16_t n = 0; n < 256; ++n) {
            uint32_t before, c;
            far_get(slices, (uint16_t)((k - 1) * table_bytes + n * 4), &before, 4);
            c = (before >> 8) ^ first[before & 0xFF];
            far_put(slices, (uint16_t)(k * table_bytes + n * 4), &c, 4);
        }
}

}  // namespace

uint32_t crc32_add(uint32_t crc, const uint8_t *data, uint32_t count) {
    if (!tables_made) make_tables();
    uint32_t blocks = slices ? count / crc32_slice : 0;
    uint32_t c = blocks ? crc32_slices(~crc, data, blocks, slices) : ~crc;
    for (const uint8_t *p = data + blocks * crc32_slice, *end = data + count; p != end; ++p)
        c = first[(uint8_t)(c ^ *p)] ^ (c >> 8);
    return ~c;
}

void crc32_give_back(void) {
    far_free(slices);
    slices = 0;
}

}  // namespace vexo
