// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// inflate_fast_run on the host: the fast loop in C++, its state in locals so that it
// stays in registers while the window is written, the bit buffer filled by one load
// (little-endian, as the machine is), matches copied 8 bytes at a time where that is
// safe.
#ifndef VEXO_PAYLOAD_HOST_INFLATE_FAST_INLINE_H
#define VEXO_PAYLOAD_HOST_INFLATE_FAST_INLINE_H

#include "payload/result.h"

namespace vexo {

// Copies a match that neither wraps nor reaches the window's end. Where the source
// lies 8 bytes back or more (or ahead, in the older history), in pieces of 8 bytes,
// each loaded whole before it is stored; the last piece may run past the match, over
// history still to be copied from, so the 8 bytes behind the match are put back
// (`room`: bytes behind `to` and `from` in the window, 8 more than the match at
// least). Nearer sources byte by byte.
inline void inflate_copy_within(uint8_t *to, const uint8_t *from, uint32_t length, uint32_t distance,
                                uint32_t room) {
    if (distance >= 8 && room >= length + 8u) {
        uint8_t behind[8], piece[8];
        __builtin_memcpy(behind, to + length, 8);
        for (uint32_t i = 0; i < length; i += 8) {
            __builtin_memcpy(piece, from + i, 8);
            __builtin_memcpy(to + i, piece, 8);
        }
        __builtin_memcpy(to + length, behind, 8);
        return;
    }
    for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
}

inline int32_t inflate_fast_run(inflate_fast *f) {
    enum : uint32_t { window_size = deflate_window, mask = window_size - 1, code_bits_max = 15 };
    const int bits_size = (int)sizeof(inflate_bits) * 8;
    inflate_bits bits = 0;
    uint32_t count = 0;
    const uint8_t *next = f->next, *const next_most = f->next_most;
    uint8_t *const window = f->window;
    uint32_t at = (uint32_t)(f->at - window);
    const uint32_t at_most = (uint32_t)(f->at_most - window), at_end = (uint32_t)(f->at_end - window);
    const int32_t made_before = f->made_before;
    const inflate_entry *literals = f->literals, *distances = f->distances;
    int32_t result = 0;
    // Takes whole bytes into `bits` by one load, leaving fewer than 8 bits free.
    auto fill = [&] {
        inflate_bits word;
        __builtin_memcpy(&word, next, sizeof word);
        uint32_t bytes = (uint32_t)(bits_size - 1 - (int)count) >> 3;
        bits |= word << count;
        next += bytes;
        count += 8 * bytes;
        bits &= ((inflate_bits)1 << count) - 1u;
    };
    auto drop = [&](uint32_t n) {
        bits >>= n;
        count -= n;
    };
    auto low = [&](uint32_t n) { return (uint32_t)(bits & (((inflate_bits)1 << n) - 1u)); };
    if (next > next_most) return 0;
    fill();
    drop(f->bit);
    // Beyond at_most, a code at a time while its bytes fit before at_end; one that
    // does not is left to the full checks, from where it begins.
    while (next <= next_most && at < at_end) {
        const inflate_bits bits_before = bits;
        const uint32_t count_before = count;
        const uint8_t *const next_before = next;
        if (count < code_bits_max) fill();
        inflate_entry e = literals[low(inflate_literal_root)];
        if (!inflate_literal(e) && (e.op & inflate_op_link)) {
            drop(e.bits);
            e = literals[e.value + low(e.op & 15)];
        }
        drop(e.bits);
        if (inflate_literal(e)) {
            window[at++] = e.op;
            continue;
        }
        if (!(e.op & inflate_op_base)) {
            result = e.op == inflate_op_end ? (int32_t)inflate_fast_done : (int32_t)result_bad_code;
            break;
        }
        if (count < 5 + code_bits_max) fill();
        uint32_t length = e.value + low(e.op & 15);
        if (at > at_most && at + length > at_end) {
            bits = bits_before, count = count_before, next = next_before;
            break;
        }
        drop(e.op & 15);
        e = distances[low(inflate_distance_root)];
        if (e.op & inflate_op_link) {
            drop(e.bits);
            e = distances[e.value + low(e.op & 15)];
        }
        drop(e.bits);
        if (!(e.op & inflate_op_base)) {
            result = result_bad_code;
            break;
        }
        if (count < 13) fill();
        uint32_t distance = e.value + low(e.op & 15);
        drop(e.op & 15);
        if (distance > window_size || (int32_t)distance > made_before + (int32_t)at) {
            result = result_far_distance;
            break;
        }
        uint32_t from = (at - distance) & mask;
        if (from + length <= window_size) {
            inflate_copy_within(window + at, window + from, length, distance, window_size - (from > at ? from : at));
        } else {
            for (uint32_t i = 0; i < length; ++i) window[at + i] = window[(from + i) & mask];
        }
        at += length;
    }
    // The position: the bytes of `bits` not yet taken whole, the last one in part.
    f->next = next - ((count + 7) >> 3);
    f->bit = (uint32_t)(-count & 7);
    f->at = window + at;
    return result;
}

}  // namespace vexo

#endif
