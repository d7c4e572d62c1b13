// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The deflate decoder's fast loop, where most of a Huffman block's codes are taken:
// the layout of its tables' entries and the state it runs on, declared here once. The
// loop itself is the target's: payload/host/inflate_fast_inline.h in C++, and on DOS,
// where every instruction costs about a cycle, payload/dos/inflate_fast.S in 386
// assembly (found through the target's include path, as lzw_run.h's kernels are).
#ifndef VEXO_PAYLOAD_INFLATE_FAST_H
#define VEXO_PAYLOAD_INFLATE_FAST_H

#include <stdint.h>

#include "payload/payload.h"

namespace vexo {

// What a table entry stands for, when its value is not 0: its op. An entry whose
// value is 0 is a literal, and its op is the byte (or a code length, in the lengths'
// table): the fast loop on DOS tells a literal by one compare, and stores its op.
enum : uint8_t {
    inflate_op_base = 16,      // + extra bits: value is a length's or a distance's base
    inflate_op_end = 32,       // the end of the block
    inflate_op_link = 64,      // + a subtable's index bits: value is where the subtable starts
    inflate_op_invalid = 128,  // no code: damage where it is met
};

struct inflate_entry {
    uint8_t op;
    uint8_t bits;    // bits of the code (beyond the root, in a subtable), and of a
                     // length's extra bits where the root's entries decode them too
    uint16_t value;  // 0 for a literal
};

// Whether `e` is a literal (or a code length): its op is the byte.
inline bool inflate_literal(inflate_entry e) { return e.value == 0; }

enum {
    // Bits of the root tables' indexes: a program's literals have codes of 8 to 10
    // bits, and a distance's code and extra bits must come from one load on DOS.
    inflate_literal_root = 10,
    inflate_distance_root = 8,
    // Entries of the literal/length table at most, root and subtables together, for
    // 286 codes of at most 15 bits from a 10-bit root (the worst case, as zlib's
    // `enough` counts it; the fixed code's 288 have no subtables); the distances'
    // table follows it in memory.
    inflate_literal_entries = 1332,
    inflate_fast_done = 1,      // inflate_fast_run: the block's end came
};

// The bit reader's buffer: the machine's long, 32 bits on DOS and 64 on the host, so
// that one fill serves a whole match there.
typedef unsigned long inflate_bits;

// The fast loop's state. The caller promises that the input holds 16 bytes from any
// `next` up to `next_most` (a literal and a match take 63 bits at most, and a load 8
// bytes), and that from any `at` up to `at_most` the window and the file have room
// for a literal and the longest match, 259 bytes; beyond it the loop may go on up to
// `at_end`, the window's or the file's end, checking each code's bytes. A distance
// may reach back `made_before` bytes beyond the window's start, and no more than the
// window.
struct inflate_fast {
    const uint8_t *next;  // the stream goes on at bit `bit` of *next, lowest first
    uint32_t bit;         // 0 to 7
    const uint8_t *next_most;
    uint8_t *at;
    uint8_t *at_most;
    const inflate_entry *literals;   // inflate_literal_entries, the distances' behind
    const inflate_entry *distances;
    uint8_t *window;     // deflate_window bytes
    int32_t made_before;
    uint8_t *at_end;
};

// Takes codes while the promise holds, and moves the state past them; returns
// inflate_fast_done after an end-of-block code, 0 where the next code needs the full
// checks, or result_bad_code or result_far_distance.
inline int32_t inflate_fast_run(inflate_fast *f);

}  // namespace vexo

#include "inflate_fast_inline.h"

#endif
