// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The payload reader, the one owner of the installer file: it opens the file once,
// knows the payload's start, its header, the integrity trailer or its absence and the
// file's end, and hands out the files' records one after another with their expected
// CRC-32s, making every check of where a record must stand itself.
//
// All of the payload is read through the one input buffer (input.h), each byte from
// the disk once; only the trailer and, before anything is installed, the records it
// points to are read where they lie.
#ifndef VEXO_PAYLOAD_READER_H
#define VEXO_PAYLOAD_READER_H

#include <stdint.h>

#include "payload/input.h"
#include "payload/locator.h"
#include "payload/payload.h"
#include "payload/result.h"

namespace vexo {

// What the installer file carries of checksums.
enum payload_checksums {
    checksums_none,    // no trailer: an installer without them (older, or another builder's)
    checksums_later,   // a sound trailer of a later version, which this reader cannot use
    checksums_in_use,  // a sound trailer: every record and content is checked against it
};

// A sound trailer's head, where it lies.
struct payload_trailer {
    int32_t start;        // file offset of the trailer: right after the terminating record
    uint32_t length;      // bytes, footer included
    uint32_t count;       // files
    uint32_t header_crc;  // of the 88-byte install header
    uint32_t end_crc;     // of the terminating record
};

// Trailer entries held at a time while the files are walked.
enum { reader_entries = 16 };

struct payload_reader {
    payload_input in;        // the installer file; its position is the reader's
    int32_t start;           // file offset of the install header: the payload's start
    // What open_payload found wrong with a file that holds an installation (a read
    // that failed, damage the locator shows), for check_payload to say; result_ok.
    payload_result opened;
    bool header_read;        // open_payload read the install header (`header`, parsed
                             // when it could be) and stands on the first record
    bool located;            // the program in front carries a locator
    payload_locator locator;  // with `located`
    int32_t behind;          // with `located`: bytes behind the installer's end
    install_header header;
    payload_checksums checksums;
    payload_trailer trailer;  // with checksums_in_use
    // The walk through the records.
    uint32_t files;          // records next_file handed out: the current file is files - 1
    file_record record;      // the current file's record
    bool has_crc;            // its content's CRC-32 is recorded: expected_crc
    uint32_t expected_crc;
    uint32_t crc;            // of its content as unpacked, with has_crc
    uint32_t failed_file;    // the file (0 for the first) a failure of the check concerns
    // Entries of files entries_first to entries_first + entries_held - 1.
    uint32_t entries_first;
    uint16_t entries_held;
    uint32_t entry_offset[reader_entries];    // of the file's record, from the payload's start
    uint32_t entry_data_crc[reader_entries];  // of its content
};

// Reads the record at the input's position. Returns 1 when all 22 bytes were there;
// 0 when the file ended first (or a read failed), and the record is then zeroed
// (size 0).
int read_file_record(payload_input *in, file_record *record);

// Opens `path` read-only, finds the payload behind the MZ relocation table and reads
// its header. Returns 1 with the reader on the first record, or 0 when there is no
// payload. A file that holds one but could not be read (r->opened result_read_failed)
// or that its locator shows damaged (r->opened the damage; the program in front is
// checked against it here) returns 1 too, for check_payload to say so.
// r->in.handle is set either way (-1 when the open failed); close_payload closes it.
int open_payload(const char *path, payload_reader *r);

// Starts a reader on records that begin at `position` of `handle`, with no header and
// no checksums (how open_payload starts one; tests use it on bare records).
void reader_start(payload_reader *r, int16_t handle, int32_t position);

void close_payload(payload_reader *r);

// Returns what open_payload found wrong, or else looks for the trailer (where the
// locator puts it, when there is one) and, when it is in use, checks the install
// header and every record against it, before any file's data is read. Returns
// result_ok (with
// r->checksums saying whether the files are checked) or the damage; after damage in
// the trailer itself the files can still be walked unchecked.
payload_result check_payload(payload_reader *r);

// Reads the next record into r->record. Returns result_ok, with the reader on the
// file's data; result_end at the terminating record, where it belongs; result_bad_name
// for a name that must not be created, the reader still on the data; or the damage
// that ends the walk (result_bad_size with the record read, result_payload_short,
// result_file_misplaced, result_end_misplaced, result_trailer_cut), or
// result_read_failed.
payload_result next_file(payload_reader *r);

// ---- Reading past damage (mkinstall's list, test and extract) ----

// Moves the reader to file `index`'s record where the trailer puts it (the terminating
// record for index == r->trailer.count), with checksums in use, so that a walk can go
// on behind a file whose record or data is damaged: next_file reads that record next.
// The record is first checked against its CRC-32 in the trailer. Returns result_ok;
// result_record_differs, with r->record the record found there and the reader placed
// on it all the same; result_record_out_of_place for an entry that points outside the
// payload; or result_record_unreadable when the entry or the record cannot be read.
payload_result seek_file(payload_reader *r, uint32_t index);

}  // namespace vexo

#endif
