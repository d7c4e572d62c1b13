// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The payload's LZW stream format, shared by the installer's decoder and mkinstall's
// coder.
//
// A compressed file is a chain of blocks of at most 16,384 decoded bytes, each coded
// by itself. Codes are packed lowest bit first, the block's last byte filled with zero
// bits. Codes 0 to 255 stand for the single bytes; each code after a block's or a
// segment's first defines the next free code as the previous code's string plus the
// first byte of its own. The codes start 9 bits wide and take one bit more as the
// table grows, up to 12; when the table is full the segment ends and the table starts
// afresh from the single bytes. There is no clear code and no end code: where a block
// ends is found only by decoding it.
#ifndef VEXO_PAYLOAD_LZW_FORMAT_H
#define VEXO_PAYLOAD_LZW_FORMAT_H

#include <stdint.h>

#include "payload/piece.h"

namespace vexo {

enum {
    lzw_first_free_code = 256,  // the first code a string is defined as; below it, single bytes
    lzw_first_width = 9,        // bits of a code at a segment's start
    lzw_max_width = 12,         // bits of a code at most
    lzw_table_entries = 1 << lzw_max_width,  // every code of the widest width: 4,096
    lzw_segment_end = 4095,     // the next free code at which the segment ends (see below)
    lzw_block_max = piece_max,  // decoded bytes in a block at most
    lzw_block_bytes_max = 22912,  // coded bytes in a block at most: 16,384 codes, 9 to 12 bits
    lzw_code_bytes_max = 3,       // bytes a code touches at most: 12 bits from bit 7 of a byte on
};

// Where the codes grow wider: once the coder has defined code 511 (1,023, 2,047), every
// further code takes width + 1 bits. The decoder defines each code one code later than
// the coder, so it widens when its next free code reaches the point. The point of the
// widest width is lzw_segment_end: there the coder defines nothing and both sides
// start the next segment.
constexpr uint16_t lzw_growth_point(unsigned width) { return (uint16_t)((1u << width) - 1u); }

static_assert(lzw_growth_point(lzw_max_width) == lzw_segment_end, "the widest width ends the segment");

// The rule of widths and segments, for the decoder and the length-only scan alike,
// on a state with next_free (the next free code), width (bits of the next code) and
// mask ((1 << width) - 1, also the next free code at which the codes widen).

// Starts a segment: only the single bytes are defined and the codes are 9 bits wide.
template <typename State> inline void lzw_start_segment(State *s) {
    s->next_free = lzw_first_free_code;
    s->width = lzw_first_width;
    s->mask = lzw_growth_point(lzw_first_width);
}

// Moves the next free code on after a definition: at the width's growth point (511,
// 1,023, 2,047), which the coder, one definition ahead, has just defined, the next
// code comes one bit wider; at 4,095 the segment is over instead and the next one
// starts. True when it did.
template <typename State> inline bool lzw_step_code(State *s) {
    if (++s->next_free < s->mask) return false;
    if (s->width == lzw_max_width) {
        lzw_start_segment(s);
        return true;
    }
    ++s->width;
    s->mask = (decltype(s->mask))(s->mask << 1 | 1);
    return false;
}

// Codes of a segment: its first defines nothing, each later one the next free code,
// from 256 up to the last before lzw_segment_end: 3,840 in all.
enum { lzw_segment_codes = lzw_segment_end - lzw_first_free_code + 1 };

// Codes of a segment read at `width` bits or less: a code's width follows from its
// place alone (256 at 9 bits, 768 at 10 or less, 1,792 at 11 or less, all at 12).
constexpr uint16_t lzw_codes_up_to_width(unsigned width) {
    return (uint16_t)(lzw_growth_point(width) - lzw_first_free_code + 1);
}

}  // namespace vexo

#endif
