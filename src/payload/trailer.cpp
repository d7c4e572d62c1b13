// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Finding the integrity trailer from the file's end and checking the install header
// and the records against it, each read where it lies (from the input buffer when it
// holds them).
#include "payload/trailer.h"

#include "payload/crc32.h"
#include "payload/extract.h"
#include "payload/payload.h"
#include "payload/reader.h"
#include "platform/little_endian.h"

namespace vexo {

const uint8_t trailer_magic[trailer_magic_size] = {'V', 'E', 'X', 'O', '-', 'C', 'R', 'C'};

namespace {

bool is_magic(const uint8_t *p) {
    for (int i = 0; i < trailer_magic_size; ++i)
        if (p[i] != trailer_magic[i]) return false;
    return true;
}

// Why bytes the trailer needs could not be read: a failed read, or else `damage`.
payload_result unreadable(const payload_reader *r, payload_result damage) {
    return r->in.failed ? result_read_failed : damage;
}

// Whether the file ends in a footer; its length field in *length (r->in.failed when
// a read failed).
bool read_footer(payload_reader *r, uint32_t *length) {
    uint8_t footer[trailer_footer_size];
    int32_t footer_at = r->in.end - trailer_footer_size;
    if (r->in.beyond || footer_at < 0 || !input_read_at(&r->in, footer_at, footer, sizeof footer)) return false;
    *length = get_u32(footer);
    return is_magic(footer + 4);
}

// Reads the trailer from `start` through its check, through the transfer_buffer in
// pieces (one, for up to 1,361 files): the CRC-32 of the bytes before the check, the
// check itself and the head. False when it cannot be read.
bool read_trailer(payload_reader *r, int32_t start, uint32_t length, uint32_t *crc, uint8_t *check, uint8_t *head) {
    int32_t check_at = start + (int32_t)length - trailer_footer_size - trailer_check_size;
    int32_t end = check_at + trailer_check_size;
    uint16_t n = 0;
    *crc = 0;
    for (int32_t at = start; at < end; at += n) {
        n = end - at < transfer_buffer_size ? (uint16_t)(end - at) : (uint16_t)transfer_buffer_size;
        if (!input_read_at(&r->in, at, transfer_buffer, n)) return false;
        int32_t before_check = check_at - at;  // below 0 in a last piece of check bytes alone
        *crc = crc32_add(*crc, transfer_buffer, before_check < 0 ? 0 : before_check < n ? (uint32_t)before_check : n);
        if (at == start)
            for (int i = 0; i < trailer_head_size; ++i) head[i] = transfer_buffer[i];
    }
    // The check is what the last piece ends with, unless a piece's end splits it.
    if (n < trailer_check_size) return input_read_at(&r->in, check_at, check, trailer_check_size);
    for (int i = 0; i < trailer_check_size; ++i) check[i] = transfer_buffer[n - trailer_check_size + i];
    return true;
}

// The checks of the trailer's head against the file and the payload in front of it.
payload_result check_head(payload_reader *r, int32_t start, uint32_t length, const uint8_t *head) {
    if (!is_magic(head)) return result_trailer_head;
    // Only a version above ours is a later one; 0 is none that was ever written.
    uint16_t version = get_u16(head + trailer_head_version);
    if (version == 0) return result_trailer_head;
    if (version > trailer_version) {
        r->checksums = checksums_later;
        return result_ok;
    }
    uint32_t count = get_u32(head + trailer_head_count);
    // Counted so that a huge count cannot wrap: the entries fill the length exactly.
    uint32_t entries = length - trailer_fixed_size;
    if (entries % trailer_entry_size != 0 || entries / trailer_entry_size != count) return result_trailer_head;
    if (get_u32(head + trailer_head_payload_length) != (uint32_t)(start - r->start)) return result_trailer_head;
    r->trailer.start = start;
    r->trailer.length = length;
    r->trailer.count = count;
    r->trailer.header_crc = get_u32(head + trailer_head_header_crc);
    r->trailer.end_crc = get_u32(head + trailer_head_end_crc);
    r->checksums = checksums_in_use;
    // The payload ends where the trailer begins: the pieces read for the files stop
    // there, and the trailer's bytes are not read again.
    r->in.stop = start;
    return result_ok;
}

// The trailer's entries that the transfer_buffer holds: `count` from entry `first` on.
struct entry_window {
    uint32_t first, count;
};

// The bytes of entry `index`, from the transfer_buffer: find_trailer left the whole
// trailer there when it fitted; else the entries are read a bufferful at a time, so
// that an entry costs no read of its own.
bool read_entry(payload_reader *r, uint32_t index, entry_window *w, uint8_t *raw) {
    uint32_t at = trailer_head_size + index * trailer_entry_size;
    if (r->trailer.length <= transfer_buffer_size) {
        for (int i = 0; i < trailer_entry_size; ++i) raw[i] = transfer_buffer[at + i];
        return true;
    }
    if (index - w->first >= w->count) {
        uint32_t left = r->trailer.count - index, most = transfer_buffer_size / trailer_entry_size;
        w->first = index;
        w->count = left < most ? left : most;
        if (!input_read_at(&r->in, r->trailer.start + (int32_t)at, transfer_buffer,
                           (uint16_t)(w->count * trailer_entry_size))) {
            w->count = 0;
            return false;
        }
    }
    const uint8_t *from = transfer_buffer + (index - w->first) * trailer_entry_size;
    for (int i = 0; i < trailer_entry_size; ++i) raw[i] = from[i];
    return true;
}

// Where a record must be, given the one before it.
struct place {
    uint32_t least;  // the smallest offset the next record can have
    uint32_t most;   // the largest
    bool exact;      // the previous file was stored: the next record is right at `least`
};

// The largest offset the record behind a file's LZW data can have, its data starting
// at `data_end`: a block of n bytes is at most n codes of at most 12 bits.
uint32_t lzw_data_end_most(uint32_t data_end, int32_t size) {
    uint32_t n = (uint32_t)size;
    uint32_t blocks = n / 16384 + 1;
    uint32_t most = n + n / 2 + blocks;  // below 2^32: n is below 2^31
    return most > UINT32_MAX - data_end ? UINT32_MAX : data_end + most;
}

// Checks one file's record at the place the trailer gives, and works out the next.
payload_result check_record(payload_reader *r, uint32_t index, entry_window *w, place *p) {
    uint8_t entry[trailer_entry_size], raw[file_record_size];
    if (!read_entry(r, index, w, entry)) return result_record_unreadable;
    uint32_t offset = get_u32(entry + trailer_entry_record_offset);
    uint32_t end_offset = end_record_offset(r);
    // Every file holds at least one byte of data before the terminating record. The
    // offset is bounded so before it is added to a position: the sum stays in the file.
    bool in_order = p->exact ? offset == p->least : offset >= p->least && offset <= p->most;
    if (!in_order || offset > end_offset - file_record_size - 1) return result_record_out_of_place;
    if (!input_read_at(&r->in, r->start + (int32_t)offset, raw, sizeof raw)) return result_record_unreadable;
    parse_file_record(raw, &r->record);
    if (crc32_add(0, raw, sizeof raw) != get_u32(entry + trailer_entry_record_crc)) return result_record_differs;
    int32_t size = r->record.size;
    if (size <= 0) return result_record_out_of_place;  // only the terminating record has size 0
    uint32_t data_end = offset + file_record_size;
    p->exact = r->record.compressed == 0;  // stored data is exactly `size` bytes
    p->least = p->exact ? data_end + (uint32_t)size : data_end + 1;
    p->most = p->exact ? p->least : lzw_data_end_most(data_end, size);
    if (p->exact && (p->least < data_end || p->least > end_offset)) return result_record_out_of_place;
    return result_ok;
}

// Keeps the data CRC and record offset of `count` entries from file `first` on, given
// as they lie in the trailer.
void keep_entries(payload_reader *r, uint32_t first, const uint8_t *raw, uint16_t count) {
    r->entries_first = first;
    r->entries_held = count;
    for (uint16_t i = 0; i < count; ++i, raw += trailer_entry_size) {
        r->entry_offset[i] = get_u32(raw + trailer_entry_record_offset);
        r->entry_data_crc[i] = get_u32(raw + trailer_entry_data_crc);
    }
}

}  // namespace

payload_result find_trailer(payload_reader *r) {
    r->checksums = checksums_none;
    uint32_t length;
    bool footer = read_footer(r, &length);
    if (r->in.failed) return result_read_failed;
    // With a locator the trailer must be there, ending where the installer does.
    if (!footer) return r->located ? result_trailer_missing : result_ok;
    // The smallest payload, a header and the terminating record, lies in front of it.
    int32_t room = r->in.end - r->start - install_header_size - file_record_size;
    if (length < trailer_fixed_size || room < 0 || length > (uint32_t)room) return result_trailer_length;
    int32_t start = r->in.end - (int32_t)length;
    if (r->located && start != r->locator.trailer) return result_trailer_missing;
    uint8_t check[trailer_check_size], head[trailer_head_size];
    uint32_t crc;
    if (!read_trailer(r, start, length, &crc, check, head)) return unreadable(r, result_trailer_length);
    if (crc != get_u32(check)) return result_trailer_check;
    return check_head(r, start, length, head);
}

payload_result check_records(payload_reader *r) {
    uint8_t raw[install_header_size];
    r->failed_file = 0;
    if (!input_read_at(&r->in, r->start, raw, install_header_size)) return unreadable(r, result_record_unreadable);
    if (crc32_add(0, raw, install_header_size) != r->trailer.header_crc) return result_header_differs;
    place p = {install_header_size, install_header_size, true};  // the first record follows the header at once
    entry_window w = {0, 0};
    for (uint32_t i = 0; i < r->trailer.count; ++i) {
        r->failed_file = i;
        payload_result s = check_record(r, i, &w, &p);
        if (s == result_record_unreadable) return unreadable(r, s);
        if (s != result_ok) return s;
    }
    uint32_t end_offset = end_record_offset(r);
    if (p.exact ? end_offset != p.least : end_offset < p.least || end_offset > p.most) return result_end_differs;
    if (!input_read_at(&r->in, r->trailer.start - file_record_size, raw, file_record_size))
        return unreadable(r, result_record_unreadable);
    if (get_u32(raw) != 0 || crc32_add(0, raw, file_record_size) != r->trailer.end_crc) return result_end_differs;
    // The first files' entries are at hand: the walk starts with them.
    if (r->trailer.length <= transfer_buffer_size) {
        uint16_t count = r->trailer.count < reader_entries ? (uint16_t)r->trailer.count : (uint16_t)reader_entries;
        keep_entries(r, 0, transfer_buffer + trailer_head_size, count);
    }
    return result_ok;
}

uint32_t end_record_offset(const payload_reader *r) {
    return (uint32_t)(r->trailer.start - r->start) - file_record_size;
}

int32_t trailer_entry_at(const payload_reader *r, uint32_t index) {
    return r->trailer.start + trailer_head_size + (int32_t)(index * trailer_entry_size);
}

bool hold_entries(payload_reader *r, uint32_t index) {
    if (index >= r->trailer.count) return false;
    uint32_t left = r->trailer.count - index;
    uint16_t count = left < reader_entries ? (uint16_t)left : (uint16_t)reader_entries;
    uint8_t raw[reader_entries * trailer_entry_size];
    if (!input_read_at(&r->in, trailer_entry_at(r, index), raw, (uint16_t)(count * trailer_entry_size))) return false;
    keep_entries(r, index, raw, count);
    return true;
}

bool trailer_cut_short(payload_reader *r) {
    uint32_t length;
    return input_fill(&r->in, trailer_magic_size) >= trailer_magic_size && is_magic(input_buffer + r->in.next) &&
           !read_footer(r, &length);
}

}  // namespace vexo
