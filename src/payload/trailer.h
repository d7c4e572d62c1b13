// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The integrity trailer that mkinstall writes behind the terminating record: a CRC-32
// of the install header, of every file_record and of every file's installed content.
//
// It is the last thing in the installer (where the locator says the installer ends,
// when there is one) and ends in a fixed-size footer, so that it is found with one
// seek from the end; a reader that stops at the terminating
// record never sees it. Offsets inside it count from the payload's start (the install
// header's first byte), so it stays true when the program in front is changed.
// Layout, all little-endian, from the trailer's first byte:
//   head     magic "VEXO-CRC", version (16 bits), file count, payload length (the
//            bytes from the header's first to the terminating record's last), CRC-32
//            of the install header, CRC-32 of the terminating record (32 bits each);
//   entries  per file, in order: its record's offset, its record's CRC-32, its
//            content's CRC-32 (32 bits each);
//   check    CRC-32 of every trailer byte before it;
//   footer   the trailer's length, footer included (32 bits), magic "VEXO-CRC".
// The payload reader (reader.h) is its only reader; mkinstall writes it.
#ifndef VEXO_PAYLOAD_TRAILER_H
#define VEXO_PAYLOAD_TRAILER_H

#include <stdint.h>

#include "payload/result.h"

namespace vexo {

enum {
    trailer_magic_size = 8,
    trailer_version = 1,
    // The head's fields by offset.
    trailer_head_version = 8,
    trailer_head_count = 10,
    trailer_head_payload_length = 14,
    trailer_head_header_crc = 18,
    trailer_head_end_crc = 22,
    trailer_head_size = 26,
    // An entry's fields by offset.
    trailer_entry_record_offset = 0,
    trailer_entry_record_crc = 4,
    trailer_entry_data_crc = 8,
    trailer_entry_size = 12,
    trailer_check_size = 4,
    // The footer: the length, then the magic.
    trailer_footer_size = 4 + trailer_magic_size,
    trailer_fixed_size = trailer_head_size + trailer_check_size + trailer_footer_size,
};

// "VEXO-CRC", at the start of the head and the end of the footer.
extern const uint8_t trailer_magic[trailer_magic_size];

struct payload_reader;

// Looks for the trailer from the installer's end and checks it against its own CRC-32
// (and, with a locator, that it lies where the locator puts it). Sets r->checksums
// (checksums_in_use, with r->trailer filled, for a sound trailer of this version) and
// returns result_ok, or the damage (result_trailer_length, result_trailer_check,
// result_trailer_head, result_trailer_missing), or result_read_failed. The trailer's bytes stay in the
// transfer_buffer when they fit there, for check_records.
payload_result find_trailer(payload_reader *r);

// Checks the install header and every record, at the places the trailer gives,
// before any file's data is read: result_ok or the damage, with r->failed_file the
// file's index where there is one (and r->record the record found there when it
// differs). Comes right after find_trailer found one in use.
payload_result check_records(payload_reader *r);

// The terminating record's offset from the payload's start: right in front of the
// trailer (in use).
uint32_t end_record_offset(const payload_reader *r);

// The file offset of file `index`'s entry in the trailer (in use).
int32_t trailer_entry_at(const payload_reader *r, uint32_t index);

// Holds the trailer's entries from file `index` on in the reader (see
// reader_entries); false when there is no such entry or it cannot be read.
bool hold_entries(payload_reader *r, uint32_t index);

// True when a trailer's head stands at the position (behind the terminating record)
// but the file does not end in a footer: a trailer cut short.
bool trailer_cut_short(payload_reader *r);

}  // namespace vexo

#endif
