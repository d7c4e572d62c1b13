// crc32_slices on the host: portable C++, both words of a block loaded as the
// little-endian numbers that the register's bytes are taken from.
#ifndef VEXO_PLATFORM_HOST_CRC32_SLICES_INLINE_H
#define VEXO_PLATFORM_HOST_CRC32_SLICES_INLINE_H

namespace vexo {

// Bytes taken per step, and so the number of tables (8 KB of them).
enum { crc32_slice = 8 };

inline uint32_t crc32_slices(uint32_t c, const uint8_t *data, uint32_t blocks,
                             const uint32_t (*table)[256]) {
    for (const uint8_t *end = data + blocks * crc32_slice; data != end; data += crc32_slice) {
        uint32_t low, high;
        __builtin_memcpy(&low, data, 4);
        __builtin_memcpy(&high, data + 4, 4);
        low ^= c;
        c = table[7][low & 0xFF] ^ table[6][(low >> 8) & 0xFF] ^ table[5][(low >> 16) & 0xFF] ^
            table[4][low >> 24] ^ table[3][high & 0xFF] ^ table[2][(high >> 8) & 0xFF] ^
            table[1][(high >> 16) & 0xFF] ^ table[0][high >> 24];
    }
    return c;
}

}  // namespace vexo

#endif
