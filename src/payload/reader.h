// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The payload reader, the one owner of the installer file and the only writer of its
// own state: it opens the file, knows the payload's start, its header, the integrity
// trailer or its absence and the file's end, and hands out the files' records one
// after another with their expected CRC-32s, making every check of where a record
// must stand and what it must hold itself.
//
// All of the payload is read through the one input buffer (input.h), front to back,
// each byte from the disk once; the trailer is read through a handle of its own
// (trailer.h), front to back too.
#ifndef VEXO_PAYLOAD_READER_H
#define VEXO_PAYLOAD_READER_H

#include <stdint.h>

#include "payload/input.h"
#include "payload/locator.h"
#include "payload/payload.h"
#include "payload/result.h"
#include "payload/trailer.h"

namespace vexo {

struct payload_reader;

// What the reader's owner does when the walk through a disk set needs disk `disk` of
// `disks` and its volume file is not beside the installer, or not the right one: `why`
// is result_ok when the disk was not looked for since it was last asked for, else why
// the last look failed (result_volume_missing, result_volume_foreign,
// result_volume_other, result_volume_damaged, result_read_failed). Returns result_ok
// when it is to be looked for again (the disk is in), else the reason to stop
// (result_interrupted for Esc), which the walk then ends on.
typedef payload_result (*disk_asker)(void *owner, uint16_t disk, uint16_t disks, payload_result why);

struct payload_reader {
    payload_input in;        // the installer file; its position is the reader's
    int32_t start;           // file offset of the install header: the payload's start
    // What open_payload found wrong with a file that holds an installation (a read
    // that failed, damage the locator shows), for check_payload to say; result_ok.
    payload_result opened;
    bool header_read;        // open_payload read the install header (`header`, parsed
                             // when it could be) and stands on the first record
    uint32_t header_crc;     // of the header's 88 bytes as read, with header_read
    bool located;            // the program in front carries a locator
    payload_locator locator;  // with `located`
    int32_t behind;          // with `located`: bytes behind the installer's end
    install_header header;
    bool folders;            // the header says that the records may hold folders
    payload_checksums checksums;
    trailer_input index;     // the trailer's own reading
    trailer_facts trailer;   // with checksums_in_use
    // The walk through the records.
    uint32_t files;          // records next_file handed out: the current file is files - 1
    file_record record;      // the current file's record
    // The current record's path beneath the destination: a file's ("DATA\LEVEL1.DAT",
    // "README.TXT" right beneath it) or a folder's ("DATA\SOUND"); its first
    // folder_length characters are the current folder's, at depth `depth` (0: the
    // destination itself).
    char path[file_path_size];
    uint8_t folder_length;
    uint8_t depth;
    bool has_crc;            // its content's CRC-32 is recorded: expected_crc
    uint32_t expected_crc;
    uint32_t crc;            // of its content as unpacked, with has_crc
    uint32_t failed_file;    // the file (0 for the first) a failure of the check concerns
    // A disk set (r->trailer.disks > 1): the volume files lie beside `installer`, the
    // path open_payload was given (the caller keeps it); the input reads disk `disk`.
    const char *installer;
    uint16_t disk;
    disk_asker ask;
    void *ask_owner;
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

// Whether `path` has an install header behind its MZ relocation table (both magics),
// as the original installer looks for one: nothing else is read or checked. For a
// program's host, to say why nothing was installed.
bool probe_payload(const char *path);

// Makes a reader that holds nothing open, for close_payload to leave alone.
void reader_clear(payload_reader *r);

void close_payload(payload_reader *r);

// Returns what open_payload found wrong, or else looks for the trailer (where the
// locator puts it, when there is one) and, when it is in use, checks the install
// header and every file as the trailer shows it (trailer_find), before any
// file's data is read, through `scratch` (scratch_size bytes, 1 KB at least; the
// host may hold the whole trailer from the heap instead). Returns result_ok (with r->checksums saying whether the files
// are checked) or the damage, with r->failed_file the file it concerns and r->record
// its record where there is one; after damage in the trailer itself the files can
// still be walked unchecked.
payload_result check_payload(payload_reader *r, uint8_t *scratch, uint16_t scratch_size);

// Reads the next record into r->record and its path beneath the destination into
// r->path. Returns result_ok, with the reader on the file's data; result_folder for a
// folder's record (the folder is to be made; nothing follows it); result_end at the
// terminating record, where it belongs; result_bad_folder for a folder's record that
// does not follow the one before; result_bad_name
// for a name that must not be created, the reader still on the data; with checksums
// in use, result_record_differs for a record that is not byte for byte its copy in
// the trailer (nothing may be made of it; the reader on its data); or the damage that
// ends the walk (result_bad_size with the record read, result_payload_short,
// result_file_misplaced, result_end_misplaced, result_end_differs,
// result_trailer_cut), or result_read_failed.
payload_result next_file(payload_reader *r);

// ---- Disk sets ----

// Who is asked for a set's later disks when their volume files are not at hand; with
// none, the walk ends on why the volume could not be had.
void reader_ask_disks(payload_reader *r, disk_asker ask, void *owner);

// Whether every later disk's volume file of a checked set lies beside the installer and
// is the right one: the whole set copied into one folder, where nothing is to be asked.
// Also true for an installer in one file.
bool volumes_at_hand(const payload_reader *r);

// ---- Reading past damage (mkinstall's list, test and extract) ----

// Moves the reader to file `index`'s record where the trailer puts it (the terminating
// record for index == r->trailer.count), with checksums in use, so that a walk can go
// on behind a file whose record or data is damaged: next_file reads that record next.
// The record is first compared with its entry in the trailer. Returns result_ok;
// result_record_differs, with r->record the record found there and the reader placed
// on it all the same; result_record_out_of_place for an entry that points outside the
// payload; or result_record_unreadable when the entry or the record cannot be read.
payload_result seek_file(payload_reader *r, uint32_t index);

}  // namespace vexo

#endif
