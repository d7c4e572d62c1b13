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
    r->checksums = checksums_none;
    r->files = 0;
    r->has_crc = false;
    r->failed_file = 0;
    r->entries_first = 0;
    r->entries_held = 0;
}

int open_payload(const char *path, payload_reader *r) {
    int16_t handle = _open(path, access_read);
    // Of the MZ header only the relocation table's place and size count: the payload
    // starts right after the table.
    uint8_t mz[mz_header_size];
    bool whole = handle != -1 && _read(handle, mz, sizeof mz) == (int16_t)sizeof mz;
    int32_t start = whole ? (int32_t)mz_relocations_end(mz) : 0;
    uint16_t skip = (uint16_t)(start % piece_alignment);
    reader_start(r, handle, start - skip);
    r->start = start;
    if (!whole || input_fill(&r->in, (uint16_t)(skip + install_header_size)) < skip + install_header_size) return 0;
    r->in.next = skip;
    if (!parse_install_header(input_buffer + r->in.next, &r->header)) return 0;
    r->in.next = (uint16_t)(r->in.next + install_header_size);
    return 1;
}

void close_payload(payload_reader *r) {
    if (r->in.handle != -1) _close(r->in.handle);
    r->in.handle = -1;
}

payload_result check_payload(payload_reader *r) {
    payload_result result = find_trailer(r);
    if (result != result_ok || r->checksums != checksums_in_use) return result;
    return check_records(r);
}

payload_result next_file(payload_reader *r) {
    r->has_crc = false;
    int32_t record_at = input_position(&r->in);
    if (!read_file_record(&r->in, &r->record)) return input_shortfall(&r->in, result_payload_short);
    if (r->record.size == 0) return end_of_files(r);
    if (r->checksums == checksums_in_use && !record_in_place(r, record_at)) return result_file_misplaced;
    ++r->files;
    // A name that could reach outside the destination or open a device, or a size
    // that no file has: nothing may be created for it.
    if (!record_name_valid(r->record.name)) return result_bad_name;
    if (r->record.size < 0) return result_bad_size;
    return result_ok;
}

// ---- Reading past damage ----

payload_result seek_file(payload_reader *r, uint32_t index) {
    uint32_t end_offset = (uint32_t)(r->trailer.start - r->start) - file_record_size;
    uint32_t offset = end_offset, record_crc = r->trailer.end_crc;
    if (index > r->trailer.count) return result_record_unreadable;
    if (index < r->trailer.count) {
        uint8_t entry[trailer_entry_size];
        int32_t entry_at = r->trailer.start + trailer_head_size + (int32_t)(index * trailer_entry_size);
        if (!input_read_at(&r->in, entry_at, entry, sizeof entry)) return result_record_unreadable;
        offset = get_u32(entry + trailer_entry_record_offset);
        record_crc = get_u32(entry + trailer_entry_record_crc);
        if (offset < install_header_size || offset > end_offset) return result_record_out_of_place;
    }
    int32_t at = r->start + (int32_t)offset;
    uint8_t raw[file_record_size];
    if (!input_read_at(&r->in, at, raw, sizeof raw)) return result_record_unreadable;
    parse_file_record(raw, &r->record);
    // The input goes on from the record: within what it holds, or with a fresh piece.
    payload_input *in = &r->in;
    if (at >= in->at && at <= in->at + (int32_t)in->filled) {
        in->next = (uint16_t)(at - in->at);
    } else {
        in->at = at;
        in->filled = in->next = 0;
        in->moved = true;
    }
    r->files = index;
    r->has_crc = false;
    return crc32_add(0, raw, sizeof raw) == record_crc ? result_ok : result_record_differs;
}

}  // namespace vexo
