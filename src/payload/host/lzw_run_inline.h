// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// lzw_take_run on the host: the portable loop, in C++ over the host table's primitives
// and string_copy, every code copied from the table alike; it is also the reference
// that the DOS kernel's assembly follows. Every code's string, and the slack that string_copy
// may write behind it, is checked against the block's end before it is copied. The
// state is kept in locals for the run, the input's place as one bit position and the
// next free code as the place of its string's end in the table.
#ifndef VEXO_PAYLOAD_HOST_LZW_RUN_INLINE_H
#define VEXO_PAYLOAD_HOST_LZW_RUN_INLINE_H

#include "payload/result.h"
#include "payload/string_copy.h"

namespace vexo {

inline int32_t lzw_take_run(lzw_run *run) {
    uint32_t position = run->position;
    const uint32_t width = run->width, mask = (1u << width) - 1u;
    const uint8_t *const input = run->input;
    uint8_t *const out = run->out;
    const uint32_t count = (uint32_t)(run->end - out);
    lzw_table_entry *const table = run->table;
    lzw_table_entry *slot = run->slot;
    lzw_table_entry *const run_end = slot + run->codes;
    uint32_t produced = (uint32_t)(run->to - out);
    // The previous code's string ends where this one starts; its entry is the one
    // before the slot.
    uint32_t previous_length = produced - lzw_string_start(slot - 1, out);
    do {
        const uint8_t *at = input + (position >> 3);
        uint32_t four = at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
        uint32_t code = (four >> (position & 7)) & mask;
        // A run never begins a segment: there is a previous code, whose string this
        // start completes.
        lzw_note_start(slot, out, (uint16_t)produced, (uint16_t)previous_length);
        // A single byte's entry lies below every slot: only a code not yet defined fails.
        const lzw_table_entry *entry = table + code;
        if (entry >= slot) return result_bad_code;
        uint32_t length = lzw_string_length(entry);
        if (produced + length + string_copy_slack > count) break;  // for the full checks
        string_copy(out + produced, lzw_string_source(entry, code, out), length);
        produced += length;
        previous_length = length;
        position += width;
    } while (++slot != run_end);
    int32_t taken = (int32_t)(slot - run->slot);
    run->position = position;
    run->to = out + produced;
    run->slot = slot;
    return taken;
}

}  // namespace vexo

#endif
