// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A run of LZW codes, taken by the target's own kernel: the LZW decoder's inner loop,
// where the copying spends its time. The decoder makes every check that a whole run
// shares once, before it (run_length in payload/lzw_decode.cpp); within the run the
// kernel checks only each code's value and whether its string fits. On the host the
// kernel is the portable C++ loop over the table's primitives; on DOS it is hand-
// written 386 code, which must decode exactly as the C++ does. Declared here once;
// the target's own lzw_run_inline.h (payload/dos or payload/host)
// defines it.
#ifndef VEXO_PAYLOAD_LZW_RUN_H
#define VEXO_PAYLOAD_LZW_RUN_H

#include <stdint.h>

#include "payload/lzw_table.h"

namespace vexo {

// What the run starts from; the kernel leaves it as it stands after the codes taken.
struct lzw_run {
    uint8_t *input;          // the stream
    uint32_t position;       // bit of `input` where the next code begins
    uint32_t width;          // bits of every code of the run, 9 to 12
    uint32_t codes;          // codes to take at most
    uint8_t *out;            // the block's output
    uint8_t *to;             // where the next code's string goes
    uint8_t *end;            // the block's end: nothing is written there or beyond
    lzw_table_entry *table;
    lzw_table_entry *slot;   // where the next code's string start is noted: the entry
                             // after the next free code's, as in lzw_table.h
};

// Takes up to run->codes codes, the first one never a segment's first. The caller
// promises that all of them lie whole below the last two bytes that the input holds,
// so that each, and the code after them, can be taken with a 4-byte load within the
// buffer; that none of their definitions reaches the width's growth point; and that
// they are at most half the room left, (end - to) / 2. The kernel may change the four
// bytes where the code after the run begins, and puts them back.
//
// Stops before a code whose string might not fit before `end` (the caller takes it with
// the full checks), and returns the number of codes taken, with `position`, `to` and
// `slot` moved past them; or, at a code above the next free code, result_bad_code, with
// *run left as it was.
inline int32_t lzw_take_run(lzw_run *run);

}  // namespace vexo

#include "lzw_run_inline.h"

#endif
