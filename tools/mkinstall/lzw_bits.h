// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// What both LZW coders of mkinstall share: the hash of their dictionaries, (prefix
// code, byte) -> slot, and the packer that writes codes lowest bit first.
#ifndef MKINSTALL_LZW_BITS_H
#define MKINSTALL_LZW_BITS_H

#include <stdint.h>

namespace mkinstall {

enum : uint32_t {
    lzw_hash_bits = 13,  // 8,192 slots for at most 3,839 strings: under half full
    lzw_hash_size = 1u << lzw_hash_bits,
    lzw_hash_mask = lzw_hash_size - 1,
};

// Where the search for (code, byte) starts. The byte's part does not wait for the
// lookup before, so the code's part is all that lies on the coder's path.
inline uint32_t lzw_slot_of(uint32_t code, uint32_t byte) {
    return ((code * 0x9E3779B1u) ^ (byte * 0x85EBCA6Bu)) >> (32 - lzw_hash_bits);
}

// Codes packed lowest bit first into a byte buffer with room for a whole block.
struct bit_packer {
    uint8_t *at;
    uint64_t bits = 0;  // pending bits, lowest first
    unsigned count = 0;

    void put(uint32_t code, unsigned width) {
        bits |= (uint64_t)code << count;
        count += width;
        if (count >= 32) {
            for (int i = 0; i < 4; ++i) *at++ = (uint8_t)(bits >> (8 * i));
            bits >>= 32;
            count -= 32;
        }
    }
    // Writes the pending bits, the last byte filled with zeros; returns the end.
    uint8_t *finish() {
        for (; count > 0; count = count > 8 ? count - 8 : 0) {
            *at++ = (uint8_t)bits;
            bits >>= 8;
        }
        return at;
    }
};

}  // namespace mkinstall

#endif
