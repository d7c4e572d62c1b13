// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The LZW string table on DOS: only where each string starts, two bytes an entry (half
// the memory, and 16-bit loads); a code's length is the distance to the next entry's
// start plus that first byte. The start is kept as the string's offset in the data
// segment, a near pointer: the run kernel (lzw_run.S) notes it straight from
// its output register and copies from it with no base to add. A single byte is stored
// as its value: a `rep movsb` costs more to start than the store.
#ifndef VEXO_PAYLOAD_DOS_LZW_TABLE_INLINE_H
#define VEXO_PAYLOAD_DOS_LZW_TABLE_INLINE_H

#include "payload/lzw_format.h"

namespace vexo {

struct lzw_table_entry {
    uint16_t start;  // offset of the string's first byte in the data segment
};

// The data-segment offset of a byte of the output.
inline uint16_t lzw_offset_of(const uint8_t *at) { return (uint16_t)(uintptr_t)at; }

inline void lzw_table_start(lzw_table_entry *) {}

inline void lzw_note_start(lzw_table_entry *slot, const uint8_t *out, uint16_t start, uint16_t) {
    slot->start = lzw_offset_of(out + start);
}

inline uint16_t lzw_string_start(const lzw_table_entry *entry, const uint8_t *out) {
    return (uint16_t)(entry->start - lzw_offset_of(out));
}

inline const uint8_t *lzw_string_source(const lzw_table_entry *entry, uint32_t, const uint8_t *) {
    return (const uint8_t *)(uintptr_t)entry->start;
}

// Widened before the byte is added, so that the compiler knows it is not 0.
inline uint32_t lzw_string_length(const lzw_table_entry *entry) {
    return (uint32_t)(uint16_t)(entry[1].start - entry[0].start) + 1u;
}

}  // namespace vexo

#endif
