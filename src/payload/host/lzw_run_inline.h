// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// lzw_take_run on the host: the portable loop, in C++ over the host table's primitives
// and string_copy, every code copied from the table alike; it is also the reference
// that the DOS kernel's assembly follows. Every code's string, and the slack that string_copy
// may write behind it, is checked against the block's end before it is copied. The
// state is kept in locals for the run, the input's place as one bit position and the
// next free code as the place of its string's end in the table. As on DOS, the code
// after the run is made all ones, so that the one test for an undefined code also
// ends the run; and the code just defined, whose copy reaches into its own output, is
// taken apart from the others, which then copy with no test for it. Instructions a
// code are what the host pays for here: these took a tenth of the decoding's time off.
#ifndef VEXO_PAYLOAD_HOST_LZW_RUN_INLINE_H
#define VEXO_PAYLOAD_HOST_LZW_RUN_INLINE_H

#include "payload/result.h"
#include "payload/string_copy.h"

namespace vexo {

inline int32_t lzw_take_run(lzw_run *run) {
    const uint32_t width = run->width, mask = (1u << width) - 1u;
    const uint8_t *const input = run->input;
    uint8_t *const out = run->out;
    uint8_t *to = run->to;
    uint8_t *const last = run->end - string_copy_slack;  // a string and its slack end by here
    lzw_table_entry *const table = run->table;
    lzw_table_entry *slot = run->slot;
    lzw_table_entry *const run_end = slot + run->codes;
    uint32_t position = run->position;
    // The code after the run made all ones, above every code defined by then: the
    // check that finds a code undefined ends the run too, with no count of its own.
    const uint32_t after = position + run->codes * width;
    uint8_t *const after_at = run->input + (after >> 3);
    uint32_t kept, ones;
    __builtin_memcpy(&kept, after_at, 4);
    ones = kept | (mask << (after & 7));
    __builtin_memcpy(after_at, &ones, 4);
    // The previous code's string ends where this one starts; its entry is the one
    // before the slot.
    uint32_t previous_length = (uint32_t)(to - out) - lzw_string_start(slot - 1, out);
    bool undefined = false;
    for (;;) {
        const uint8_t *at = input + (position >> 3);
        uint32_t four = at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
        uint32_t code = (four >> (position & 7)) & mask;
        // A run never begins a segment: there is a previous code, whose string this
        // start completes.
        lzw_note_start_within(slot, (uint16_t)(to - out), (uint16_t)previous_length);
        const lzw_table_entry *entry = table + code;
        uint32_t length;
        // A single byte's entry lies below every slot. The entry before the slot is the
        // one just completed, a code the coder used as soon as it defined it (its
        // string ends with its own first byte); none beyond it is defined.
        if (__builtin_expect(entry < slot - 1, 1)) {
            length = lzw_string_length(entry);
            if (to + length > last) break;  // for the full checks
            string_copy_before(to, lzw_string_source(entry, code, out), length);
        } else {
            undefined = entry != slot - 1;
            if (undefined) break;
            length = previous_length + 1;
            if (to + length > last) break;
            string_copy(to, out + lzw_string_start(entry, out), length);
        }
        to += length;
        previous_length = length;
        position += width;
        ++slot;
    }
    __builtin_memcpy(after_at, &kept, 4);
    if (undefined && slot != run_end) return result_bad_code;
    int32_t taken = (int32_t)(slot - run->slot);
    run->position = position;
    run->to = to;
    run->slot = slot;
    return taken;
}

}  // namespace vexo

#endif
