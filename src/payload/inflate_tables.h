// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The deflate decoder's tables of Huffman codes (inflate_fast.h has their entries):
// made for each block from its code lengths, in a file of their own, which the DOS
// build compiles for speed (the rest of the decoder for size).
#ifndef VEXO_PAYLOAD_INFLATE_TABLES_H
#define VEXO_PAYLOAD_INFLATE_TABLES_H

#include <stdint.h>

#include "payload/inflate_fast.h"

namespace vexo {

enum {
    inflate_code_bits_max = 15,  // bits of a Huffman code at most
    inflate_end_of_block = 256,  // the literal/length code's symbol for a block's end
};

// What a table is made for: the kind of symbols its entries stand for.
enum inflate_table_kind { inflate_kind_lengths, inflate_kind_literals, inflate_kind_distances };

// Where a table is made: its room and its root's bits.
struct inflate_table_place {
    inflate_entry *entries;
    uint16_t capacity;
    uint16_t root;
    inflate_table_kind kind;
};

// Makes the table of the code whose lengths are lengths[0..count), sorting its
// symbols in `sorted` (room for `count`); false when the lengths make no code or the
// table would not fit its room.
bool inflate_make_table(const inflate_table_place *t, const uint8_t *lengths, uint16_t count, uint16_t *sorted);

}  // namespace vexo

#endif
