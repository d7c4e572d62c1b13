// LZW coder: greedy longest match over a dictionary that starts afresh with every
// block and every segment, found through an open-addressing hash of (code, byte).
#include "lzw_encode.h"

#include <string.h>

#include "payload/lzw_format.h"

namespace mkinstall {

namespace {

enum {
    hash_bits = 13,        // 8,192 slots for at most 3,839 strings: under half full
    hash_mask = (1 << hash_bits) - 1,
};

// The dictionary: the strings as (prefix code, byte) pairs in an open-addressing hash.
// keys[] holds (prefix code << 8 | byte) + 1, or 0 where a slot is empty; codes[] the
// code of the string. Kept apart so that the code is loaded beside the key.
struct dictionary {
    uint32_t keys[1 << hash_bits];
    uint16_t codes[1 << hash_bits];
    void clear() { memset(keys, 0, sizeof keys); }
};

// Where the search for (code, byte) starts. The byte's part does not wait for the
// lookup before, so the code's part is all that lies on the coder's path.
inline uint32_t slot_of(uint32_t code, uint32_t byte) {
    return ((code * 0x9E3779B1u) ^ (byte * 0x85EBCA6Bu)) >> (32 - hash_bits);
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
    // Writes the pending bits, the last byte filled with zeros.
    void finish() {
        for (; count > 0; count = count > 8 ? count - 8 : 0) {
            *at++ = (uint8_t)bits;
            bits >>= 8;
        }
    }
};

// Codes one block of 1 to 16,384 bytes; returns the end of its bytes.
uint8_t *encode_block(dictionary *dict, const uint8_t *data, size_t size, uint8_t *out) {
    bit_packer packer{out};
    dict->clear();
    uint32_t next = vexo::lzw_first_free_code;  // N: the code the next string gets
    unsigned width = vexo::lzw_first_width;     // bits it takes to write N
    uint32_t code = data[0];
    size_t i = 1;
    for (;;) {
        // The longest string of the dictionary that the rest of the block begins with.
        uint32_t key = 0, slot = 0;
        while (i < size) {
            key = (code << 8 | data[i]) + 1;
            slot = slot_of(code, data[i]);
            uint32_t found;
            while ((found = dict->keys[slot]) != 0 && found != key) slot = (slot + 1) & hash_mask;
            if (found == 0) break;
            code = dict->codes[slot];
            ++i;
        }
        packer.put(code, width);
        if (i >= size) break;
        if (next == vexo::lzw_segment_end) {
            // A new segment: back to the single bytes, defining nothing.
            dict->clear();
            next = vexo::lzw_first_free_code;
            width = vexo::lzw_first_width;
        } else {
            dict->keys[slot] = key;  // the free slot the search ended on
            dict->codes[slot] = (uint16_t)next;
            if (next == vexo::lzw_growth_point(width)) ++width;
            ++next;
        }
        code = data[i++];
    }
    packer.finish();
    return packer.at;
}

}  // namespace

void lzw_encode(const uint8_t *data, size_t size, std::vector<uint8_t> *out) {
    static thread_local dictionary dict;
    static thread_local uint8_t block[vexo::lzw_block_bytes_max + 8];  // the packer writes whole words
    out->reserve(out->size() + size / 2);
    for (size_t start = 0; start < size; start += vexo::lzw_block_max) {
        size_t n = size - start < (size_t)vexo::lzw_block_max ? size - start : (size_t)vexo::lzw_block_max;
        uint8_t *end = encode_block(&dict, data + start, n, block);
        out->insert(out->end(), block, end);
    }
}

}  // namespace mkinstall
