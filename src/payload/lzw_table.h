// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The LZW decoder's string table: where each string of the current segment starts in
// the block's output, and the copy of a code's string from there. Used for every code,
// so each target lays it out the way its machine runs fastest: on DOS two bytes an
// entry (where each string starts) and a single byte stored as its value; on the host
// a start and a length in each entry, the single bytes among them, so that every code
// is copied alike with no branch (single bytes and strings mix without pattern, and a
// mispredicted branch costs more there than the copy). Declared here once; the
// target's own lzw_table_inline.h (payload/dos or payload/host, found through the
// target's include path) defines the entry and these functions inline, since they run
// for every code.
//
// The table has lzw_table_entries entries. Strings are noted in order: the string
// written now starts where the entry at `slot` says, and code c (from 256 on) stands
// for the output from entry c's start up to and including the first byte of the
// string noted in entry c + 1. So a code's string is known once the string after its
// definition has been noted, and only then may it be asked for.
#ifndef VEXO_PAYLOAD_LZW_TABLE_H
#define VEXO_PAYLOAD_LZW_TABLE_H

#include <stdint.h>

namespace vexo {

struct lzw_table_entry;  // defined by the target

// Readies a table for a block (the host sets the single bytes' entries).
inline void lzw_table_start(lzw_table_entry *table);

// Notes in `slot` that the string written now starts at out[start], right behind the
// segment's previous string of `previous_length` bytes (0 for a segment's first
// string): that completes the entry before `slot`.
inline void lzw_note_start(lzw_table_entry *slot, const uint8_t *out, uint16_t start, uint16_t previous_length);

// Where the string of a code from 256 on, at `entry`, starts in `out`.
inline uint16_t lzw_string_start(const lzw_table_entry *entry, const uint8_t *out);

// Where the string of `code`, at `entry`, is to be copied from (in `out`, or for a
// single byte on the host, a byte of its own).
inline const uint8_t *lzw_string_source(const lzw_table_entry *entry, uint32_t code, const uint8_t *out);

// Bytes in the string of `code`, at `entry`: at least 1.
inline uint32_t lzw_string_length(const lzw_table_entry *entry);

}  // namespace vexo

#include "lzw_table_inline.h"

#endif
