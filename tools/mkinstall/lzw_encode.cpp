// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// LZW coder: greedy longest match over a dictionary that starts afresh with every
// block and every segment, found through an open-addressing hash of (code, byte).
#include "lzw_encode.h"

#include <string.h>

#include "lzw_bits.h"
#include "payload/lzw_format.h"

namespace mkinstall {

namespace {

// The dictionary: the strings as (prefix code, byte) pairs in an open-addressing hash.
// keys[] holds (prefix code << 8 | byte) + 1, or 0 where a slot is empty; codes[] the
// code of the string. Kept apart so that the code is loaded beside the key.
struct dictionary {
    uint32_t keys[lzw_hash_size];
    uint16_t codes[lzw_hash_size];
    void clear() { memset(keys, 0, sizeof keys); }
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
            slot = lzw_slot_of(code, data[i]);
            uint32_t found;
            while ((found = dict->keys[slot]) != 0 && found != key) slot = (slot + 1) & lzw_hash_mask;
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
    return packer.finish();
}

}  // namespace

uint8_t *lzw_encode_block(const uint8_t *data, size_t size, uint8_t *out) {
    static thread_local dictionary dict;
    return encode_block(&dict, data, size, out);
}

void lzw_encode(const uint8_t *data, size_t size, std::vector<uint8_t> *out) {
    static thread_local uint8_t block[vexo::lzw_block_bytes_max];
    out->reserve(out->size() + size / 2);
    for (size_t start = 0; start < size; start += vexo::lzw_block_max) {
        size_t n = size - start < (size_t)vexo::lzw_block_max ? size - start : (size_t)vexo::lzw_block_max;
        uint8_t *end = lzw_encode_block(data + start, n, block);
        out->insert(out->end(), block, end);
    }
}

}  // namespace mkinstall
