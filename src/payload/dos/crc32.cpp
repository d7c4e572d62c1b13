// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// CRC-32 on DOS, a block of 16 bytes at a time through as many 256-entry tables
// (crc32_slices.h, in 386 assembly). Against one byte at a time it takes under a
// third of the instructions, which is what a slow machine pays for the check. The
// tables are made on first use, in 16 KB outside the full data segment (far_alloc;
// on DOS a far block's number is its segment, which the loop loads into FS). Where
// DOS has no 16 KB to spare, the first table alone (1 KB) serves a byte at a time,
// and without that the register is stepped bit by bit. The host has its own
// crc32.cpp (payload/host), libdeflate's.
#include "payload/crc32.h"

#include "crc32_slices.h"
#include "platform/dos.h"

namespace vexo {

namespace {

enum { table_bytes = 256 * 4 };

// Table k at k KB of the far block holds at n the register after the eight bits of n
// and k zero bytes more: all crc32_slice of them (`sliced`), or the first alone.
uint16_t tables;  // the far block; 0: none
bool sliced;
bool tables_made;

// The register after byte `b`, bit by bit.
uint32_t bit_step(uint32_t c, uint8_t b) {
    c ^= b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? crc32_polynomial ^ (c >> 1) : c >> 1;
    return c;
}

// Table k's entry n.
uint32_t entry(uint16_t k, uint16_t n) {
    uint32_t v;
    far_get(tables, (uint16_t)(k * table_bytes + n * 4), &v, 4);
    return v;
}

void make_tables() {
    tables_made = true;
    tables = far_alloc(crc32_slice * table_bytes);
    sliced = tables != 0;
    if (!tables) tables = far_alloc(table_bytes);
    if (!tables) return;
    for (uint16_t n = 0; n < 256; ++n) {
        uint32_t c = bit_step(0, (uint8_t)n);
        far_put(tables, (uint16_t)(n * 4), &c, 4);
    }
    for (uint16_t k = 1; sliced && k < crc32_slice; ++k)
        for (uint16_t n = 0; n < 256; ++n) {
            uint32_t before = entry((uint16_t)(k - 1), n), c = (before >> 8) ^ entry(0, (uint16_t)(before & 0xFF));
            far_put(tables, (uint16_t)(k * table_bytes + n * 4), &c, 4);
        }
}

}  // namespace

uint32_t crc32_add(uint32_t crc, const uint8_t *data, uint32_t count) {
    if (!tables_made) make_tables();
    uint32_t blocks = sliced ? count / crc32_slice : 0;
    uint32_t c = blocks ? crc32_slices(~crc, data, blocks, tables) : ~crc;
    for (const uint8_t *p = data + blocks * crc32_slice, *end = data + count; p != end; ++p)
        c = tables ? entry(0, (uint8_t)(c ^ *p)) ^ (c >> 8) : bit_step(c, *p);
    return ~c;
}

void crc32_give_back(void) {
    far_free(tables);
    tables = 0;
    sliced = false;
}

}  // namespace vexo
