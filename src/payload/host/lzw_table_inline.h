// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The LZW string table on the host: a start and a length in each entry. Codes 0 to 255
// point into lzw_single_bytes, the others into the output, so that every code is
// copied by the same steps, its source picked without a branch (a branch on the code,
// mispredicted as often as single bytes and strings alternate, cost a third of the
// decoder's speed). A code's length is set when the string after its definition is
// noted.
#ifndef VEXO_PAYLOAD_HOST_LZW_TABLE_INLINE_H
#define VEXO_PAYLOAD_HOST_LZW_TABLE_INLINE_H

#include "payload/lzw_format.h"
#include "payload/string_copy.h"

namespace vexo {

struct lzw_table_entry {
    uint16_t start;   // in lzw_single_bytes (code < 256) or in the output
    uint16_t length;
};

// The 256 single bytes, each its own value, and string_copy_slack more for what a
// copy may read beyond one; made by the compiler, so that blocks decoded side by
// side by mkinstall's threads never write it.
struct lzw_single_byte_values {
    uint8_t bytes[lzw_first_free_code + string_copy_slack];
    constexpr lzw_single_byte_values() : bytes() {
        for (unsigned c = 0; c < lzw_first_free_code; ++c) bytes[c] = (uint8_t)c;
    }
};
inline constexpr lzw_single_byte_values lzw_single_bytes_made;
inline constexpr const uint8_t *lzw_single_bytes = lzw_single_bytes_made.bytes;

inline void lzw_table_start(lzw_table_entry *table) {
    for (uint16_t c = 0; c < lzw_first_free_code; ++c) {
        table[c].start = c;
        table[c].length = 1;
    }
}

inline void lzw_note_start(lzw_table_entry *slot, const uint8_t *, uint16_t start, uint16_t previous_length) {
    slot->start = start;
    // The entry before: the previous string and this one's first byte. Taken from the
    // length in a register, not from the start stored there one code before, so that
    // the store does not wait on that load. Before a segment's first string it is a
    // single byte's entry, and stays.
    if (previous_length != 0) slot[-1].length = (uint16_t)(previous_length + 1);
}

// lzw_note_start within a segment, where a previous string always stands (a run's
// codes): the entry before is completed with no test.
inline void lzw_note_start_within(lzw_table_entry *slot, uint16_t start, uint16_t previous_length) {
    slot->start = start;
    slot[-1].length = (uint16_t)(previous_length + 1);
}

inline uint16_t lzw_string_start(const lzw_table_entry *entry, const uint8_t *) { return entry->start; }

inline const uint8_t *lzw_string_source(const lzw_table_entry *entry, uint32_t code, const uint8_t *out) {
    return (code < lzw_first_free_code ? lzw_single_bytes : out) + entry->start;
}

inline uint32_t lzw_string_length(const lzw_table_entry *entry) { return entry->length; }

}  // namespace vexo

#endif
