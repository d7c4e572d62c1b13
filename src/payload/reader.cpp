// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The payload reader: the installer file opened once, its header, its trailer and its
// records, all read through the input buffer.
#include "payload/reader.h"

#include "payload/crc32.h"
#include "payload/record_name.h"
#include "payload/trailer.h"
#include "platform/dos.h"
#include "platform/mz.h"

namespace vexo {

namespace {

// Reads start where DOS's sectors and the host's pages do, so that a piece never
// shares a sector with the next: the first piece begins this far in front of the
// payload at most.
enum { piece_alignment = 4096 };

// Whether the terminating record, just read at the position, ends the payload as it
// should: where the trailer begins, after all its files; without a trailer in use,
// not in front of one whose footer was cut off.
payload_result end_of_files(payload_reader *r) {
    if (r->checksums == checksums_in_use)
        return r->files == r->trailer.count && input_position(&r->in) == r->trailer.start ? result_end
                                                                                          : result_end_misplaced;
    return trailer_cut_short(r) ? result_trailer_cut : result_end;
}

// Whether the record just read, of file r->files, stands where the trailer puts it
// (record_at: its offset in the file); takes its recorded CRC-32.
bool record_in_place(payload_reader *r, int32_t record_at) {
    uint32_t index = r->files;
    if (index - r->entries_first >= r->entries_held && !hold_entries(r, index)) return false;
    uint32_t held = index - r->entries_first;
    if (record_at - r->start != (int32_t)r->entry_offset[held]) return false;
    r->has_crc = true;
    r->expected_crc = r->entry_data_crc[held];
    return true;
}

// A file that holds an installation but could not be read: check_payload says so.
int opened_unread(payload_reader *r) {
    r->opened = result_read_failed;
    return 1;
}

// Takes the bytes from the position up to file offset `until` from the input, adding
// them to *crc when it is given; false when the file ends (or a read fails) first.
bool take_through(payload_input *in, int32_t until, uint32_t *crc) {
    while (input_position(in) < until) {
        uint16_t held = input_fill(in, 1);
        if (held == 0) return false;
        int32_t left = until - input_position(in);
        uint16_t n = left < held ? (uint16_t)left : held;
        if (crc) *crc = crc32_add(*crc, input_buffer + in->next, n);
        in->next = (uint16_t)(in->next + n);
    }
    return true;
}

// Whether the file's first `got` bytes (`head`) end inside a locator's place that
// begins with its magic: an installer cut inside its locator.
bool locator_cut(const uint8_t *head, int16_t got) {
    if (got <= locator_at || got >= locator_end) return false;
    for (int16_t i = 0; i < locator_magic_size && locator_at + i < got; ++i)
        if (head[locator_at + i] != locator_magic[i]) return false;
    return true;
}

// Whether the locator fits a payload at r->start: the program in front holds it, and
// a header, a terminating record and a trailer lie between the payload's start, the
// trailer and the installer's end.
bool locator_fits(const payload_reader *r) {
    const payload_locator *l = &r->locator;
    // Each difference is of two offsets that are not negative: it cannot overflow.
    return r->start >= locator_end && l->trailer >= r->start && l->length >= l->trailer &&
           l->trailer - r->start >= install_header_size + file_record_size && l->length - l->trailer >= trailer_fixed_size;
}

// The rest of open_payload for a program that carries a locator: the installer's end
// is the locator's (bytes behind it are not its own), the program part must match its
// CRC-32, and the header must be there. The first damage found is left in r->opened;
// the reader still ends on the first record where the header can be read, so that
// mkinstall can walk the records as far as they go.
int open_located(payload_reader *r) {
    payload_input *in = &r->in;
    r->located = true;
    if (!locator_fits(r)) {
        r->opened = result_trailer_missing;
    } else if (!in->beyond && in->end < r->locator.length) {
        r->opened = result_installer_cut;
    } else {
        r->behind = in->end - r->locator.length;
        in->end = in->stop = r->locator.length;
        in->beyond = false;
    }
    // The program part is read through the input from the file's start (nothing is
    // held yet), the locator's own bytes left out of its CRC-32; the header follows.
    input_seek(in, 0);
    uint32_t crc = 0;
    bool whole = take_through(in, locator_at, &crc) && take_through(in, locator_end, 0) &&
                 take_through(in, r->start, &crc) && input_fill(in, install_header_size) >= install_header_size;
    if (!whole) {
        payload_result why = input_shortfall(in, result_installer_cut);
        if (r->opened == result_ok || why == result_read_failed) r->opened = why;
        return 1;
    }
    if (r->opened == result_ok && crc != r->locator.program_crc) r->opened = result_program_differs;
    bool header = parse_install_header(input_buffer + in->next, &r->header);
    if (r->opened == result_ok && !header) r->opened = result_header_differs;
    in->next = (uint16_t)(in->next + install_header_size);
    r->header_read = true;
    return 1;
}

}  // namespace

int read_file_record(payload_input *in, file_record *record) {
    if (input_fill(in, file_record_size) < file_record_size) {
        uint8_t none[file_record_size] = {0};
        parse_file_record(none, record);
        return 0;
    }
    parse_file_record(input_buffer + in->next, record);
    in->next = (uint16_t)(in->next + file_record_size);
    return 1;
}

void reader_start(payload_reader *r, int16_t handle, int32_t position) {
    input_start(&r->in, handle, position);
    r->start = position;
    r->opened = result_ok;
    r->header_read = false;
    r->located = false;
    r->behind = 0;
    r->checksums = checksums_none;
    r->files = 0;
    r->has_crc = false;
    r->failed_file = 0;
    r->entries_first = 0;
    r->entries_held = 0;
}

int open_payload(const char *path, payload_reader *r) {
    int16_t handle = _open(path, access_read);
    // Of the MZ header only the relocation table's place and size count (the payload
    // starts right after the table), and the locator when it holds one.
    uint8_t head[locator_end];
    int16_t got = handle == -1 ? -1 : _read(handle, head, sizeof head);
    int32_t start = got >= mz_header_size ? (int32_t)mz_relocations_end(head) : 0;
    uint16_t skip = (uint16_t)(start % piece_alignment);
    reader_start(r, handle, start - skip);
    r->start = start;
    if (handle != -1 && (got < 0 || r->in.failed)) return opened_unread(r);
    if (got < mz_header_size) return 0;
    locator_state locator = parse_locator(head, got, &r->locator);
    if (locator == locator_sound) return open_located(r);
    // A damaged locator says nothing to be trusted: the rest is read as without one.
    if (locator == locator_damaged) r->opened = result_program_differs;
    if (locator_cut(head, got)) {
        r->opened = result_installer_cut;
        return 1;
    }
    bool damaged = r->opened != result_ok;
    if (input_fill(&r->in, (uint16_t)(skip + install_header_size)) < skip + install_header_size)
        return r->in.failed ? opened_unread(r) : damaged;
    r->in.next = skip;
    if (!parse_install_header(input_buffer + r->in.next, &r->header)) return damaged;
    r->in.next = (uint16_t)(r->in.next + install_header_size);
    r->header_read = true;
    return 1;
}

void close_payload(payload_reader *r) {
    if (r->in.handle != -1) _close(r->in.handle);
    r->in.handle = -1;
}

payload_result check_payload(payload_reader *r) {
    if (r->opened != result_ok) return r->opened;
    payload_result result = find_trailer(r);
    if (result != result_ok || r->checksums != checksums_in_use) return result;
    return check_records(r);
}

payload_result next_file(payload_reader *r) {
    r->has_crc = false;
    int32_t record_at = input_position(&r->in);
    if (!read_file_record(&r->in, &r->record)) return input_shortfall(&r->in, result_payload_short);
    if (r->record.size == 0) return end_of_files(r);
    if (r->checksums == checksums_in_use && !record_in_place(r, record_at))
        return r->in.failed ? result_read_failed : result_file_misplaced;
    ++r->files;
    // A name that could reach outside the destination or open a device, or a size
    // that no file has: nothing may be created for it.
    if (!record_name_valid(r->record.name)) return result_bad_name;
    if (r->record.size < 0) return result_bad_size;
    return result_ok;
}

// ---- Reading past damage ----

payload_result seek_file(payload_reader *r, uint32_t index) {
    uint32_t end_offset = end_record_offset(r);
    uint32_t offset = end_offset, record_crc = r->trailer.end_crc;
    if (index > r->trailer.count) return result_record_unreadable;
    if (index < r->trailer.count) {
        uint8_t entry[trailer_entry_size];
        if (!input_read_at(&r->in, trailer_entry_at(r, index), entry, sizeof entry)) return result_record_unreadable;
        offset = get_u32(entry + trailer_entry_record_offset);
        record_crc = get_u32(entry + trailer_entry_record_crc);
        if (offset < install_header_size || offset > end_offset) return result_record_out_of_place;
    }
    int32_t at = r->start + (int32_t)offset;
    uint8_t raw[file_record_size];
    if (!input_read_at(&r->in, at, raw, sizeof raw)) return result_record_unreadable;
    parse_file_record(raw, &r->record);
    input_seek(&r->in, at);  // the walk goes on from the record
    r->files = index;
    r->has_crc = false;
    return crc32_add(0, raw, sizeof raw) == record_crc ? result_ok : result_record_differs;
}

}  // namespace vexo
