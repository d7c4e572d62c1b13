// CRC-32 four bytes at a time through four 256-entry tables ("slicing by 4"), made on
// first use: 4 KB of the DOS data segment's uninitialised part rather than 4 KB more
// of the program file. Against one byte at a time it takes under half the
// instructions, which is what a slow machine pays for the check.
#include "payload/crc32.h"

namespace vexo {

namespace {

// table[0][n] is the CRC register after the eight bits of n; table[k][n] after those
// and k zero bytes more.
uint32_t table[4][256];
bool table_made;

void make_table() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[0][n] = c;
    }
    for (int k = 1; k < 4; ++k)
        for (int n = 0; n < 256; ++n) table[k][n] = (table[k - 1][n] >> 8) ^ table[0][table[k - 1][n] & 0xFF];
    table_made = true;
}

}  // namespace

uint32_t crc32_add(uint32_t crc, const uint8_t *data, uint32_t count) {
    if (!table_made) make_table();
    uint32_t c = ~crc;
    // To an end pointer: the fewest instructions a step.
    const uint8_t *words_end = data + (count & ~(uint32_t)3), *end = data + count;
    while (data != words_end) {
        uint32_t word;
        __builtin_memcpy(&word, data, 4);  // little-endian, as the register's bytes are taken
        word ^= c;
        uint8_t bytes[4];
        __builtin_memcpy(bytes, &word, 4);
        c = table[3][bytes[0]] ^ table[2][bytes[1]] ^ table[1][bytes[2]] ^ table[0][bytes[3]];
        data += 4;
    }
    while (data != end) c = table[0][(uint8_t)(c ^ *data++)] ^ (c >> 8);
    return ~c;
}

}  // namespace vexo
