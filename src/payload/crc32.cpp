// CRC-32 a byte at a time through a 256-entry table, made on first use: 1 KB of the
// DOS data segment's uninitialised part rather than 1 KB more of the program file.
#include "payload/crc32.h"

namespace vexo {

namespace {

uint32_t table[256];
bool table_made;

// Entry n is the CRC register after the eight bits of n.
void make_table() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    table_made = true;
}

}  // namespace

uint32_t crc32_add(uint32_t crc, const uint8_t *data, uint32_t count) {
    if (!table_made) make_table();
    uint32_t c = ~crc;
    for (const uint8_t *end = data + count; data != end; ++data) c = table[(uint8_t)(c ^ *data)] ^ (c >> 8);
    return ~c;
}

}  // namespace vexo
