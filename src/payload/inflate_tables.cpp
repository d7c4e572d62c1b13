// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The deflate decoder's tables. A root table is indexed by the next `root` bits of
// the stream (codes are packed from the lowest bit, so a code's bits come reversed);
// each entry is a symbol or points to a subtable for the longer codes that begin with
// its bits.
#include "payload/inflate_tables.h"

namespace vexo {

namespace {

using table_entry = inflate_entry;
using table_place = inflate_table_place;
using table_kind = inflate_table_kind;
const table_kind kind_lengths = inflate_kind_lengths, kind_literals = inflate_kind_literals;
enum : uint8_t {
    op_base = inflate_op_base,
    op_link = inflate_op_link,
    op_end = inflate_op_end,
    op_invalid = inflate_op_invalid,
};
enum { code_bits_max = inflate_code_bits_max, end_of_block = inflate_end_of_block };

// The entry of symbol `s` for a code of `bits` bits (beyond the root in a subtable).
table_entry symbol_entry(table_kind kind, uint16_t s, uint8_t bits) {
    table_entry e = {(uint8_t)s, bits, 0};
    if (kind == kind_lengths) return e;
    e.value = 1;  // (what an end or no code stands for, not 0: not a literal)
    if (kind == kind_literals) {
        if (s < end_of_block) return (e.value = 0, e);
        if (s == end_of_block) return (e.op = op_end, e);
        uint16_t i = (uint16_t)(s - 257);  // length codes: 3 to 258 bytes
        if (i > 28) return (e.op = op_invalid, e);
        if (i < 8) return (e.op = op_base, e.value = (uint16_t)(3 + i), e);
        if (i == 28) return (e.op = op_base, e.value = 258, e);
        uint16_t extra = (uint16_t)((i >> 2) - 1);
        return (e.op = (uint8_t)(op_base + extra), e.value = (uint16_t)(((4 + (i & 3)) << extra) + 3), e);
    }
    if (s >= 30) return (e.op = op_invalid, e);  // distance codes: 1 to 32,768 bytes back
    if (s < 4) return (e.op = op_base, e.value = (uint16_t)(s + 1), e);
    uint16_t extra = (uint16_t)((s >> 1) - 1);
    return (e.op = (uint8_t)(op_base + extra), e.value = (uint16_t)(((2 + (s & 1)) << extra) + 1), e);
}

// The code after `r`, both of `bits` bits in reverse order: the carries of the
// increment run from the highest bit down.
uint16_t next_reversed(uint16_t r, uint16_t bits) {
    uint16_t bit = (uint16_t)(1u << (bits - 1));
    while (r & bit) bit >>= 1;
    return bit ? (uint16_t)((r & (bit - 1u)) + bit) : 0;
}

// Writes `e` at every index of a table of 2^size entries whose low `bits` bits are
// `index`.
void spread(table_entry *table, uint16_t index, uint16_t bits, uint16_t size, table_entry e) {
    for (uint32_t i = index; i < (1u << size); i += 1u << bits) table[i] = e;
}

// Writes a root table's entries for the code `r` of `bits` bits, whose symbol's entry
// is `e`. Where a length's extra bits fit in the root behind its code, an entry for
// each of their values holds the length itself, so that the fast loop takes the code
// and its extra bits in one.
void spread_root(const table_place *t, uint16_t r, uint16_t bits, table_entry e) {
    uint16_t extra = inflate_literal(e) ? 0 : (uint16_t)(e.op & 15);
    if (t->kind != kind_literals || !(e.op & op_base) || extra == 0 || bits + extra > t->root) {
        spread(t->entries, r, bits, t->root, e);
        return;
    }
    for (uint16_t x = 0; x < (1u << extra); ++x) {
        table_entry whole = {op_base, (uint8_t)(bits + extra), (uint16_t)(e.value + x)};
        spread(t->entries, (uint16_t)(r | x << bits), (uint16_t)(bits + extra), t->root, whole);
    }
}

// Index bits of the subtable for the codes from `bits` bits on that begin with one
// prefix, `left[b]` codes of b bits not yet placed: the fewest that hold them all.
uint16_t subtable_bits(const uint16_t *left, uint16_t bits, uint16_t root, uint16_t longest) {
    uint16_t size = (uint16_t)(bits - root);
    int32_t room = 1 << size;
    while (size + root < longest) {
        room -= left[size + root];
        if (room <= 0) break;
        ++size;
        room <<= 1;
    }
    return size;
}

// Counts the codes of each length, and checks that they make a code: neither more
// codes than the lengths allow, nor fewer, except a single code of 1 bit (as zlib).
// Returns the longest length (0: no code at all) or -1.
int32_t count_lengths(const uint8_t *lengths, uint16_t count, uint16_t *of_length, table_kind kind) {
    for (uint16_t b = 0; b <= code_bits_max; ++b) of_length[b] = 0;
    for (uint16_t s = 0; s < count; ++s) ++of_length[lengths[s]];
    uint16_t longest = code_bits_max;
    while (longest > 0 && of_length[longest] == 0) --longest;
    int32_t room = 1;
    for (uint16_t b = 1; b <= code_bits_max; ++b) {
        room = room * 2 - of_length[b];
        if (room < 0) return -1;
    }
    if (room > 0 && longest != 0 && (kind == kind_lengths || longest != 1)) return -1;
    return longest;
}

}  // namespace

bool inflate_make_table(const table_place *t, const uint8_t *lengths, uint16_t count, uint16_t *sorted) {
    uint16_t left[code_bits_max + 1];
    int32_t longest = count_lengths(lengths, count, left, t->kind);
    if (longest < 0) return false;
    // Only a code of one length or none leaves entries free (count_lengths); the
    // others fill every entry of the root and of each subtable.
    if (longest <= 1) {
        table_entry invalid = {op_invalid, 1, 1};
        spread(t->entries, 0, 0, t->root, invalid);
    }
    // The symbols in the order of their codes: by length, then by value.
    uint16_t start[code_bits_max + 2];
    start[1] = 0;
    for (uint16_t b = 1; b <= code_bits_max; ++b) start[b + 1] = (uint16_t)(start[b] + left[b]);
    for (uint16_t s = 0; s < count; ++s)
        if (lengths[s] != 0) sorted[start[lengths[s]]++] = s;
    uint16_t placed = start[code_bits_max + 1];  // start[b] now ends length b's symbols
    // r: the code, reversed; a longer code after a shorter one is the same bits with
    // zeros behind them, which reversed leaves r as it is.
    uint16_t r = 0, used = (uint16_t)(1u << t->root);
    uint16_t prefix = 0xFFFF, sub = 0, sub_bits = 0;
    for (uint16_t k = 0; k < placed; ++k) {
        uint16_t s = sorted[k], bits = lengths[s];
        if (bits <= t->root) {
            spread_root(t, r, bits, symbol_entry(t->kind, s, (uint8_t)bits));
        } else {
            if ((r & ((1u << t->root) - 1)) != prefix) {  // the first code of a new prefix
                prefix = (uint16_t)(r & ((1u << t->root) - 1));
                sub_bits = subtable_bits(left, bits, t->root, (uint16_t)longest);
                sub = used;
                if ((uint32_t)used + (1u << sub_bits) > t->capacity) return false;
                used = (uint16_t)(used + (1u << sub_bits));
                table_entry link = {(uint8_t)(op_link + sub_bits), (uint8_t)t->root, sub};
                t->entries[prefix] = link;
            }
            spread(t->entries + sub, (uint16_t)(r >> t->root), (uint16_t)(bits - t->root), sub_bits,
                   symbol_entry(t->kind, s, (uint8_t)(bits - t->root)));
        }
        --left[bits];
        r = next_reversed(r, bits);
    }
    return true;
}

}  // namespace vexo
