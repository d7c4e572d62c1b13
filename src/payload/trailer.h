// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The integrity trailer that mkinstall writes behind the terminating record: the
// installer's index. It holds a CRC-32 of the install header and of the terminating
// record and, for every file, where its record lies, the CRC-32 of its installed
// content and (from version 2) a copy of the record itself, all under the trailer's
// own CRC-32. So the check before anything is installed reads the trailer alone and
// knows every file; the walk then compares each record it reaches with its copy.
//
// It is the last thing in the installer (where the locator says the installer ends,
// when there is one) and ends in a fixed-size footer, so that it is found with one
// seek from the end; a reader that stops at the terminating record never sees it.
// Offsets inside it count from the payload's start (the install header's first
// byte), so it stays true when the program in front is changed.
// Layout, all little-endian, from the trailer's first byte:
//   head     magic "VEXO-CRC", version (16 bits), file count, payload length (the
//            bytes from the header's first to the terminating record's last), CRC-32
//            of the install header, CRC-32 of the terminating record (32 bits each);
//   entries  per file, in order. Version 1: its record's offset, its record's CRC-32,
//            its content's CRC-32 (32 bits each). Version 2: its record's offset, its
//            content's CRC-32 (32 bits each), then its 22-byte record as built;
//   check    CRC-32 of every trailer byte before it;
//   footer   the trailer's length, footer included (32 bits), magic "VEXO-CRC".
// The trailer is read through a handle of its own (the installer file opened once
// more), front to back, so that the payload's handle never moves back; this file is
// its only reader, the payload reader (reader.h) its only user; mkinstall writes it.
#ifndef VEXO_PAYLOAD_TRAILER_H
#define VEXO_PAYLOAD_TRAILER_H

#include <stdint.h>

#include "payload/disk_set.h"
#include "payload/input.h"
#include "payload/payload.h"
#include "payload/result.h"

namespace vexo {

enum {
    trailer_magic_size = 8,
    trailer_version_records = 1,  // entries carry the records' CRC-32s
    trailer_version_copies = 2,   // entries carry copies of the records
    trailer_version_set = 3,      // version 2 with a set section (disk_set.h) behind the entries
    trailer_version = trailer_version_copies,  // what mkinstall writes for one file
    trailer_version_known = trailer_version_set,  // the latest this reader reads
    // The head's fields by offset.
    trailer_head_version = 8,
    trailer_head_count = 10,
    trailer_head_payload_length = 14,
    trailer_head_header_crc = 18,
    trailer_head_end_crc = 22,
    trailer_head_size = 26,
    // A version 1 entry's fields by offset.
    trailer_v1_record_offset = 0,
    trailer_v1_record_crc = 4,
    trailer_v1_data_crc = 8,
    trailer_v1_entry_size = 12,
    // A version 2 entry's fields by offset.
    trailer_v2_record_offset = 0,
    trailer_v2_data_crc = 4,
    trailer_v2_record = 8,
    trailer_v2_entry_size = trailer_v2_record + file_record_size,
    trailer_entry_size_max = trailer_v2_entry_size,
    trailer_check_size = 4,
    // The footer: the length, then the magic.
    trailer_footer_size = 4 + trailer_magic_size,
    trailer_fixed_size = trailer_head_size + trailer_check_size + trailer_footer_size,
};

// "VEXO-CRC", at the start of the head and the end of the footer.
extern const uint8_t trailer_magic[trailer_magic_size];

// What a sound trailer says of the whole payload.
struct trailer_facts {
    uint16_t version;     // trailer_version_records or trailer_version_copies
    uint16_t entry_size;  // bytes of an entry of that version
    int32_t start;        // file offset of the trailer (in disk 1's file, for a set)
    int32_t payload_end;  // file offset right after the terminating record, as if the
                          // payload were in one piece: `start` but for a set
    uint32_t length;      // bytes, footer included
    uint32_t count;       // files
    uint32_t header_crc;  // of the 88-byte install header
    uint32_t end_crc;     // of the terminating record
    uint8_t deepest;      // characters of the longest folder path (0: no folders)
    // A disk set (disk_set.h): disks 1 for an installer in one file.
    uint16_t disks;
    uint8_t identity[set_identity_size];
    int32_t first_part_end;  // file offset where disk 1's part ends: `start` for a set
};

// One file's entry.
struct trailer_entry {
    uint32_t record_offset;  // from the payload's start
    uint32_t data_crc;       // of the installed content
    uint32_t record_crc;     // version 1: of the record
    uint8_t record[file_record_size];  // version 2: the record as built
};

// The trailer's own reading: a handle, and a window of the trailer's bytes held.
struct trailer_input {
    int16_t handle;          // the installer file, opened for the trailer alone; -1 for none
    payload_input *shared;   // when it could not be opened: the payload's input, read at
    payload_input *input;    // the payload's input, which reads its tail through `handle`
    int32_t handle_at;       // where the handle stands (-1: not known, the next read seeks)
    uint16_t tail_reads;     // the input's tail reads when handle_at was noted
    int32_t at;              // file offset of the window's first byte
    uint32_t held;           // bytes of the window that hold the file from `at` on
    bool failed;             // a read or a seek failed
    // The window: the whole trailer from the heap where the target holds it (whole),
    // else `small`, an entry at a time (DOS's data segment has room for no more; DOS
    // serves the next from its sector buffer).
    uint8_t *window;
    uint32_t window_size;
    bool whole;
    uint8_t small[trailer_entry_size_max];
    // A disk set's entries where the window is not whole, in memory outside the data
    // segment (far_alloc): the walk takes them there once disk 1 is gone. 0: none.
    uint16_t kept;
};

// What the installer file carries of checksums.
enum payload_checksums {
    checksums_none,    // no trailer: an installer without them (older, or another builder's)
    checksums_later,   // a sound trailer of a later version, which this reader cannot use
    checksums_in_use,  // a sound trailer: every record and content is checked against it
};

// Where the reader found the payload, for the search of its trailer.
struct trailer_place {
    int32_t payload_start;   // the install header's first byte
    int32_t end;             // the installer's end: the file's, or the locator's
    bool beyond;             // the file is longer than a 32-bit position reaches
    bool located;            // the locator puts the trailer at `locator_trailer`
    int32_t locator_trailer;
    bool folders;            // the header says that the records may hold folders
};

// Starts the trailer's reading on `handle` (-1 when the second open failed: then
// through `shared`).
void trailer_start(trailer_input *t, int16_t handle, payload_input *shared);

// Looks for the trailer from the installer's end and checks it against its own CRC-32
// (and, with a locator, that it lies where the locator puts it), and every file as it
// shows them, before any file's data is read: each name by the one rule the walk
// applies, no two names alike, no size below 1, each record in order inside the
// payload (a stored file's data ending right at the next record) and the terminating
// record in its place. A version 2 trailer's copies are all it reads; for version 1
// the records are read where they lie, through `in`, and each must match its CRC-32.
// One pass front to back does it all where the names fit one table (always on the
// host; up to 256 files on DOS). With folders (where->folders) a folder's record must
// follow the one before in depth and keep its path within 63 characters; names are
// compared within their folder; facts->deepest is the longest folder path.
// Returns result_ok with *facts filled and *checksums checksums_in_use for a sound
// trailer of a version this reader knows, checksums_later for one of a later version,
// checksums_none where there is none; or the damage of the trailer itself
// (result_trailer_length, result_trailer_check, result_trailer_head,
// result_trailer_missing) or of a file (result_bad_name, result_name_twice,
// result_bad_size, result_record_out_of_place, result_record_differs,
// result_end_differs, result_record_unreadable; *failed its index and *found its
// record where there is one), or result_read_failed. The trailer's bytes are read
// through `scratch` (`scratch_size` bytes, 1 KB at least) where the window does not
// hold them all; the scratch also holds the names' table.
payload_result trailer_find(trailer_input *t, const trailer_place *where, payload_input *in, uint8_t *scratch,
                            uint16_t scratch_size, trailer_facts *facts, payload_checksums *checksums,
                            uint32_t *failed, file_record *found);

// File `index`'s entry (0 for the first), from the window when it holds it; entries
// asked for in order are read front to back, with no seek. False when it cannot be
// read (t->failed after a failed read).
bool trailer_entry_get(trailer_input *t, const trailer_facts *facts, uint32_t index, trailer_entry *entry);

// Whether the 22 bytes of a record, as read, are the ones the entry was built with.
bool trailer_entry_matches(const trailer_facts *facts, const trailer_entry *entry, const uint8_t *raw);

// The terminating record's offset from the payload's start: right in front of the
// trailer.
uint32_t trailer_end_offset(const trailer_facts *facts, int32_t payload_start);

// True when a trailer's head stands at `in`'s position (behind the terminating record)
// but the file does not end in a footer: a trailer cut short.
bool trailer_cut_short(trailer_input *t, payload_input *in, const trailer_place *where);

// For a disk set (facts->disks > 1): makes sure the entries outlast disk 1, which the
// trailer's handle reads. Where the window holds the whole trailer nothing is to do;
// else the entries are read once more, through `scratch`, into memory outside the data
// segment. result_ok, result_no_memory or result_read_failed.
payload_result trailer_keep(trailer_input *t, const trailer_facts *facts, uint8_t *scratch, uint16_t scratch_size);

// Closes the trailer's handle, keeping what is held (disk 1 is about to go).
void trailer_let_go(trailer_input *t);

void trailer_close(trailer_input *t);

}  // namespace vexo

#endif
