// Finding the integrity trailer from the file's end and checking the install header
// and the records against it, each read where it lies.
#include "payload/trailer.h"

#include "payload/crc32.h"
#include "payload/payload.h"
#include "platform/dos.h"
#include "platform/little_endian.h"

namespace vexo {

const uint8_t trailer_magic[trailer_magic_size] = {'V', 'E', 'X', 'O', '-', 'C', 'R', 'C'};

namespace {

enum { crc_piece = 64 };  // bytes read at a time for the trailer's own check

// Reads exactly `count` bytes at file offset `at`; false on any failure.
bool read_at(int16_t handle, int32_t at, uint8_t *buffer, uint16_t count) {
    return lseek(handle, at, seek_start) == at && _read(handle, buffer, count) == (int16_t)count;
}

bool is_magic(const uint8_t *p) {
    for (int i = 0; i < trailer_magic_size; ++i)
        if (p[i] != trailer_magic[i]) return false;
    return true;
}

// The CRC-32 of `count` bytes from `at`, read in small pieces; false when they cannot
// be read.
bool crc_of_span(int16_t handle, int32_t at, uint32_t count, uint32_t *crc) {
    uint8_t piece[crc_piece];
    uint32_t c = 0;
    if (lseek(handle, at, seek_start) != at) return false;
    while (count > 0) {
        uint16_t n = count > crc_piece ? (uint16_t)crc_piece : (uint16_t)count;
        if (_read(handle, piece, n) != (int16_t)n) return false;
        c = crc32_add(c, piece, n);
        count -= n;
    }
    *crc = c;
    return true;
}

// Reads the footer from the file's end; its offset, or -1 when the file does not end
// in one (an installer without checksums). The file position moves.
int32_t read_footer(int16_t handle, uint8_t *footer) {
    int32_t footer_at = lseek(handle, -(int32_t)trailer_footer_size, seek_end);
    if (footer_at < 0 || _read(handle, footer, trailer_footer_size) != (int16_t)trailer_footer_size) return -1;
    return is_magic(footer + 4) ? footer_at : -1;
}

// The checks of find_trailer, with the file position free to move.
trailer_status locate(int16_t handle, int32_t payload_start, payload_trailer *t) {
    uint8_t footer[trailer_footer_size];
    int32_t footer_at = read_footer(handle, footer);
    if (footer_at < 0) return trailer_absent;
    uint32_t length = get_u32(footer);
    int32_t end = footer_at + trailer_footer_size;
    // The smallest payload, a header and the terminating record, lies in front of it.
    int32_t room = end - payload_start - install_header_size - file_record_size;
    if (length < trailer_fixed_size || room < 0 || length > (uint32_t)room) return trailer_bad_length;
    int32_t start = end - (int32_t)length;
    uint8_t check[trailer_check_size];
    uint32_t crc;
    int32_t check_at = footer_at - trailer_check_size;
    if (!read_at(handle, check_at, check, sizeof check) || !crc_of_span(handle, start, (uint32_t)(check_at - start), &crc))
        return trailer_bad_length;
    if (crc != get_u32(check)) return trailer_bad_check;
    uint8_t head[trailer_head_size];
    if (!read_at(handle, start, head, sizeof head) || !is_magic(head)) return trailer_bad_head;
    if (get_u16(head + trailer_head_version) != trailer_version) return trailer_later;
    uint32_t count = get_u32(head + trailer_head_count);
    // Counted so that a huge count cannot wrap: the entries fill the length exactly.
    uint32_t entries = length - trailer_fixed_size;
    if (entries % trailer_entry_size != 0 || entries / trailer_entry_size != count) return trailer_bad_head;
    if (get_u32(head + trailer_head_payload_length) != (uint32_t)(start - payload_start)) return trailer_bad_head;
    t->payload_start = payload_start;
    t->start = start;
    t->count = count;
    t->header_crc = get_u32(head + trailer_head_header_crc);
    t->end_crc = get_u32(head + trailer_head_end_crc);
    return trailer_sound;
}

// The terminating record's offset from the payload's start: right in front of the
// trailer.
uint32_t end_record_offset(const payload_trailer *t) {
    return (uint32_t)(t->start - t->payload_start) - file_record_size;
}

// Where a record must be, given the one before it: its offset and, for a stored
// file, the exact end of its data; 0 for the first record.
struct place {
    uint32_t least;  // the smallest offset the next record can have
    bool exact;      // the previous file was stored: the next record is right at `least`
};

// Checks one file's record at the place the trailer gives, and works out the next.
records_status check_record(int16_t handle, const payload_trailer *t, uint32_t index, place *p) {
    trailer_entry e;
    uint8_t raw[file_record_size];
    if (!read_trailer_entry(handle, t, index, &e)) return records_unreadable;
    uint32_t end_offset = end_record_offset(t);
    // Every file holds at least one byte of data before the terminating record.
    bool in_order = p->exact ? e.record_offset == p->least : e.record_offset >= p->least;
    if (!in_order || e.record_offset > end_offset - file_record_size - 1) return records_misplaced;
    if (!read_at(handle, t->payload_start + (int32_t)e.record_offset, raw, sizeof raw)) return records_unreadable;
    if (crc32_add(0, raw, sizeof raw) != e.record_crc) return records_record_differs;
    file_record r;
    parse_file_record(raw, &r);
    int32_t size = r.size;
    if (size <= 0) return records_misplaced;  // only the terminating record has size 0
    uint32_t data_end = e.record_offset + file_record_size;
    p->exact = r.compressed == 0;  // stored data is exactly `size` bytes
    p->least = p->exact ? data_end + (uint32_t)size : data_end + 1;
    if (p->exact && (p->least < data_end || p->least > end_offset)) return records_misplaced;
    return records_sound;
}

// The checks of check_records, with the file position free to move.
records_status check_all(int16_t handle, const payload_trailer *t, uint32_t *which) {
    uint32_t crc;
    if (!crc_of_span(handle, t->payload_start, install_header_size, &crc)) return records_unreadable;
    if (crc != t->header_crc) return records_header_differs;
    place p = {install_header_size, true};  // the first record follows the header at once
    for (uint32_t i = 0; i < t->count; ++i) {
        *which = i;
        records_status s = check_record(handle, t, i, &p);
        if (s != records_sound) return s;
    }
    uint32_t end_offset = end_record_offset(t);
    if (p.exact ? end_offset != p.least : end_offset < p.least) return records_end_differs;
    uint8_t raw[file_record_size];
    if (!read_at(handle, t->start - file_record_size, raw, sizeof raw)) return records_unreadable;
    if (get_u32(raw) != 0 || crc32_add(0, raw, sizeof raw) != t->end_crc) return records_end_differs;
    return records_sound;
}

}  // namespace

trailer_status find_trailer(int16_t handle, int32_t payload_start, payload_trailer *trailer) {
    int32_t kept = tell(handle);
    trailer_status s = locate(handle, payload_start, trailer);
    lseek(handle, kept, seek_start);
    return s;
}

bool read_trailer_entry(int16_t handle, const payload_trailer *trailer, uint32_t index, trailer_entry *entry) {
    if (index >= trailer->count) return false;
    int32_t kept = tell(handle);
    uint8_t raw[trailer_entry_size] = {0};
    int32_t at = trailer->start + trailer_head_size + (int32_t)(index * trailer_entry_size);
    bool ok = read_at(handle, at, raw, sizeof raw);
    lseek(handle, kept, seek_start);
    entry->record_offset = get_u32(raw + trailer_entry_record_offset);
    entry->record_crc = get_u32(raw + trailer_entry_record_crc);
    entry->data_crc = get_u32(raw + trailer_entry_data_crc);
    return ok;
}

records_status check_records(int16_t handle, const payload_trailer *trailer, uint32_t *which) {
    int32_t kept = tell(handle);
    *which = 0;
    records_status s = check_all(handle, trailer, which);
    lseek(handle, kept, seek_start);
    return s;
}

bool trailer_cut_short(int16_t handle) {
    int32_t kept = tell(handle);
    uint8_t head[trailer_magic_size], footer[trailer_footer_size];
    bool cut = _read(handle, head, sizeof head) == (int16_t)sizeof head && is_magic(head) &&
               read_footer(handle, footer) < 0;
    lseek(handle, kept, seek_start);
    return cut;
}

}  // namespace vexo
