// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The payload reader: the installer file opened once, its header, its trailer and its
// records, all read through the input buffer.
#include "payload/reader.h"

#include "payload/crc32.h"
#include "payload/disk_set.h"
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

// Where the reader's trailer is to be looked for.
trailer_place trailer_where(const payload_reader *r) {
    trailer_place where = {r->start, r->in.end, r->in.beyond, r->located, r->locator.trailer, r->folders};
    return where;
}

// Whether the terminating record, just read (`raw`) at the position, ends the payload
// as it should: where the trailer begins, after all its files, as built; without a
// trailer in use, not in front of one whose footer was cut off.
payload_result end_of_files(payload_reader *r, const uint8_t *raw) {
    if (r->checksums == checksums_in_use) {
        if (r->files != r->trailer.count || input_position(&r->in) != r->trailer.payload_end) return result_end_misplaced;
        return crc32_add(0, raw, file_record_size) == r->trailer.end_crc ? result_end : result_end_differs;
    }
    trailer_place where = trailer_where(r);
    return trailer_cut_short(&r->index, &r->in, &where) ? result_trailer_cut : result_end;
}

// Whether the record just read (`raw`, of file r->files, at file offset `record_at`)
// stands where the trailer puts it and is byte for byte the one built; takes its
// recorded CRC-32.
payload_result file_as_built(payload_reader *r, int32_t record_at, const uint8_t *raw) {
    trailer_entry e;
    if (!trailer_entry_get(&r->index, &r->trailer, r->files, &e))
        return r->index.failed ? result_read_failed : result_file_misplaced;
    if (record_at - r->start != (int32_t)e.record_offset) return result_file_misplaced;
    if (!trailer_entry_matches(&r->trailer, &e, raw)) return result_record_differs;
    r->has_crc = true;
    r->expected_crc = e.data_crc;
    return result_ok;
}

// Where the trailer (from `trailer_start` to the installer's end, `end`) lies in one
// block, the payload's bytes in that block come through the trailer's handle: it
// reads that block for the check, and again for the entries during the walk, so the
// block is read once. (A trailer of more blocks reads its first one at the check and
// its last ones during the walk: the payload's own handle reads its last block.)
void read_tail_through_trailer(payload_reader *r, int32_t trailer_start, int32_t end) {
    int32_t block = trailer_start - trailer_start % piece_alignment;
    if (r->index.handle == -1 || end - block > piece_alignment) return;
    r->in.tail_handle = r->index.handle;
    r->in.tail_at = block;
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

// Takes the install header held at the position, with its CRC-32; true when both
// magics are right.
bool take_header(payload_reader *r) {
    const uint8_t *raw = input_buffer + r->in.next;
    r->header_crc = crc32_add(0, raw, install_header_size);
    r->in.next = (uint16_t)(r->in.next + install_header_size);
    r->header_read = true;
    bool sound = parse_install_header(raw, &r->header);
    r->folders = sound && header_has_folders(&r->header);
    return sound;
}

// The current record's name behind the current folder's path: a file's path.
void set_file_path(payload_reader *r) {
    uint8_t at = r->folder_length;
    if (at) r->path[at++] = '\\';
    const char *name = r->record.name;
    for (int i = 0, n = record_name_length(name); i < n; ++i) r->path[at++] = name[i];
    r->path[at] = 0;
}

// A folder's record, its name valid: the folder becomes the current one, at its depth
// (its size field) beneath the last folder met one level up.
payload_result enter_folder(payload_reader *r) {
    int32_t depth = r->record.size;
    if (depth < 1 || depth > r->depth + 1) return result_bad_folder;
    // The current folder's path through its first depth - 1 folders: all of it for a
    // folder inside it, up to a backslash for one beside it or further up.
    uint8_t keep = depth > 1 ? r->folder_length : 0;
    int32_t met = 1;
    for (uint8_t i = 0; depth > 1 && i < r->folder_length; ++i)
        if (r->path[i] == '\\' && met++ == depth - 1) {
            keep = i;
            break;
        }
    uint16_t length = (uint16_t)(keep + (keep ? 1 : 0) + record_name_length(r->record.name));
    if (length > folder_path_max) return result_bad_folder;
    r->folder_length = keep;
    set_file_path(r);
    r->folder_length = (uint8_t)length;
    r->depth = (uint8_t)depth;
    return result_folder;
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
        // Known before the program part is read: a small installer's first pieces
        // would otherwise read the trailer's block too.
        read_tail_through_trailer(r, r->locator.trailer, r->locator.length);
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
    bool header = take_header(r);
    if (r->opened == result_ok && !header) r->opened = result_header_differs;
    return 1;
}

// Starts the reader on `handle` at `position`, the file `length` bytes long (as lseek
// to its end gave it), the trailer read through `trailer_handle` (-1: through the input).
void reader_begin(payload_reader *r, int16_t handle, int32_t position, int32_t length, int16_t trailer_handle) {
    input_start_measured(&r->in, handle, position, length);
    trailer_start(&r->index, trailer_handle, &r->in);
    r->start = position;
    r->opened = result_ok;
    r->header_read = false;
    r->header_crc = 0;
    r->located = false;
    r->behind = 0;
    r->checksums = checksums_none;
    r->files = 0;
    r->has_crc = false;
    r->failed_file = 0;
    r->folders = false;
    r->path[0] = 0;
    r->folder_length = 0;
    r->depth = 0;
    r->installer = "";
    r->disk = 1;
    r->ask = 0;
    r->ask_owner = 0;
}

// ---- A disk set's volumes ----

// The longest path of a volume file looked for: a DOS path holds 80 characters.
enum { volume_path_size = 128 };

// Disk `disk`'s volume file beside the installer, checked against the set: its magic
// and CRC-32, the set's identity, its number and the disk count, its part beginning at
// payload offset `start` and ending inside the payload (where the payload ends for the
// last disk), and the file's length. result_ok with the file open in *handle and the
// part's length in *length.
payload_result look_for_volume(const payload_reader *r, uint16_t disk, uint32_t start, int16_t *handle,
                               uint32_t *length) {
    char path[volume_path_size];
    uint8_t head[volume_header_size];
    if (!volume_file_name(r->installer, disk, path, sizeof path)) return result_volume_missing;
    *handle = _open(path, access_read);
    if (*handle == -1) return result_volume_missing;
    int16_t got = read_at(*handle, 0, head, sizeof head);
    payload_result why = got < 0 ? result_read_failed : result_ok;
    bool sound = got == (int16_t)sizeof head && crc32_add(0, head, volume_crc) == get_u32(head + volume_crc);
    for (int i = 0; sound && i < volume_magic_size; ++i) sound = head[i] == volume_magic[i];
    if (why == result_ok && !sound) why = result_volume_damaged;
    for (int i = 0; why == result_ok && i < set_identity_size; ++i)
        if (head[volume_identity + i] != r->trailer.identity[i]) why = result_volume_foreign;
    if (why == result_ok && (get_u16(head + volume_count) != r->trailer.disks || get_u16(head + volume_number) != disk))
        why = get_u16(head + volume_count) != r->trailer.disks ? result_volume_foreign : result_volume_other;
    *length = get_u32(head + volume_part_length);
    uint32_t left = (uint32_t)(r->trailer.payload_end - r->start) - start;
    bool last = disk == r->trailer.disks;
    if (why == result_ok && (get_u32(head + volume_part_start) != start || *length == 0 || *length > left ||
                             (last ? *length != left : *length == left)))
        why = result_volume_damaged;
    if (why == result_ok && lseek(*handle, 0, seek_end) != (int32_t)(volume_header_size + *length))
        why = result_volume_damaged;
    if (why != result_ok) _close(*handle);
    return why;
}

// The input's next_part for a set: disk 1 (the trailer's handle with it) and each
// volume after it are closed at their part's end, and the next disk's volume is looked
// for beside the installer; where it is not there, or not the right one, the reader's
// owner is asked for it, again after each look that fails, until it is had or the
// owner gives up (the input halted with its reason).
bool change_volume(void *owner) {
    payload_reader *r = (payload_reader *)owner;
    payload_input *in = &r->in;
    uint16_t disk = (uint16_t)(r->disk + 1);
    if (disk > r->trailer.disks) return false;
    if (r->disk == 1) trailer_let_go(&r->index);
    if (in->handle != -1) _close(in->handle);
    in->handle = -1;
    uint32_t start = (uint32_t)(in->part_end - r->start), length = 0;
    payload_result why = look_for_volume(r, disk, start, &in->handle, &length);
    // A disk not found at the first look is asked for plainly.
    payload_result said = why == result_volume_missing ? result_ok : why;
    while (why != result_ok) {
        payload_result answer = r->ask ? r->ask(r->ask_owner, disk, r->trailer.disks, said) : why;
        if (answer != result_ok) {
            in->handle = -1;
            in->halted = answer;
            return false;
        }
        said = why = look_for_volume(r, disk, start, &in->handle, &length);
    }
    r->disk = disk;
    in->part_start = in->part_end;
    in->part_end = in->part_start + (int32_t)length;
    in->part_base = in->part_start - volume_header_size;
    return true;
}

// A checked set's walk: the input reads disk 1's part, then asks for each next one;
// the entries are kept for the walk beyond disk 1.
payload_result start_set(payload_reader *r, uint8_t *scratch, uint16_t scratch_size) {
    if (r->trailer.disks < 2) return result_ok;
    r->in.part_end = r->trailer.first_part_end;
    r->in.next_part = change_volume;
    r->in.owner = r;
    return trailer_keep(&r->index, &r->trailer, scratch, scratch_size);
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

bool probe_payload(const char *path) {
    int16_t handle = _open(path, access_read);
    if (handle == -1) return false;
    uint8_t head[mz_header_size], raw[install_header_size];
    install_header header;
    bool found = read_at(handle, 0, head, sizeof head) == (int16_t)sizeof head &&
                 read_at(handle, (int32_t)mz_relocations_end(head), raw, sizeof raw) == (int16_t)sizeof raw &&
                 parse_install_header(raw, &header);
    _close(handle);
    return found;
}

void reader_clear(payload_reader *r) { reader_begin(r, -1, 0, -1, -1); }

void reader_start(payload_reader *r, int16_t handle, int32_t position) {
    reader_begin(r, handle, position, lseek(handle, 0, seek_end), -1);
}

int open_payload(const char *path, payload_reader *r) {
    int16_t handle = _open(path, access_read);
    // The trailer is read through a handle of its own, which also measures the file,
    // so that this one only goes on from the file's first byte.
    int16_t trailer_handle = handle == -1 ? -1 : _open(path, access_read);
    int16_t measured = trailer_handle != -1 ? trailer_handle : handle;
    reader_begin(r, handle, 0, handle == -1 ? -1 : lseek(measured, 0, seek_end), trailer_handle);
    r->installer = path;
    if (handle == -1) return 0;
    // Of the MZ header only the relocation table's place and size count (the payload
    // starts right after the table), and the locator when it holds one: all in the
    // first piece, which a located installer's program check reads on from.
    uint16_t got = input_fill(&r->in, locator_end);
    if (r->in.failed) return opened_unread(r);
    if (got < mz_header_size) return 0;
    const uint8_t *head = input_buffer;
    r->start = (int32_t)mz_relocations_end(head);
    locator_state locator = parse_locator(head, got, &r->locator);
    if (locator == locator_sound) return open_located(r);
    // A damaged locator says nothing to be trusted: the rest is read as without one.
    if (locator == locator_damaged) r->opened = result_program_differs;
    if (locator_cut(head, got)) {
        r->opened = result_installer_cut;
        return 1;
    }
    bool damaged = r->opened != result_ok;
    // The header from the first piece, or else from a piece that begins where a sector
    // does, in front of it.
    if (r->start + install_header_size <= (int32_t)r->in.filled) {
        r->in.next = (uint16_t)r->start;
    } else {
        uint16_t skip = (uint16_t)(r->start % piece_alignment);
        input_seek(&r->in, r->start - skip);
        if (input_fill(&r->in, (uint16_t)(skip + install_header_size)) < skip + install_header_size)
            return r->in.failed ? opened_unread(r) : damaged;
        r->in.next = (uint16_t)(r->in.next + skip);
    }
    if (!take_header(r)) return damaged;
    return 1;
}

void close_payload(payload_reader *r) {
    if (r->in.handle != -1) _close(r->in.handle);
    r->in.handle = -1;
    trailer_close(&r->index);
}

payload_result check_payload(payload_reader *r, uint8_t *scratch, uint16_t scratch_size) {
    if (r->opened != result_ok) return r->opened;
    trailer_place where = trailer_where(r);
    payload_result found = trailer_find(&r->index, &where, &r->in, scratch, scratch_size, &r->trailer, &r->checksums,
                                        &r->failed_file, &r->record);
    // Folders are installed only as the trailer shows them.
    if (r->checksums != checksums_in_use) return r->folders && found == result_ok ? result_folders_unchecked : found;
    // The payload ends where the trailer begins: the pieces read for the files stop
    // there, and the trailer's bytes are not read through them; the bytes in front of
    // it in its first block come through its handle, which has read that block.
    r->in.stop = r->trailer.payload_end;
    read_tail_through_trailer(r, r->trailer.start, r->in.end);
    if (!r->header_read || r->header_crc != r->trailer.header_crc) return result_header_differs;
    return found == result_ok ? start_set(r, scratch, scratch_size) : found;
}

void reader_ask_disks(payload_reader *r, disk_asker ask, void *owner) {
    r->ask = ask;
    r->ask_owner = owner;
}

bool volumes_at_hand(const payload_reader *r) {
    if (r->checksums != checksums_in_use) return true;
    uint32_t start = (uint32_t)(r->trailer.first_part_end - r->start), length;
    for (uint16_t disk = 2; disk <= r->trailer.disks; ++disk) {
        int16_t handle;
        if (look_for_volume(r, disk, start, &handle, &length) != result_ok) return false;
        _close(handle);
        start += length;
    }
    return true;
}

payload_result next_file(payload_reader *r) {
    r->has_crc = false;
    int32_t record_at = input_position(&r->in);
    if (input_fill(&r->in, file_record_size) < file_record_size) {
        read_file_record(&r->in, &r->record);  // zeroed
        return input_shortfall(&r->in, result_payload_short);
    }
    const uint8_t *raw = input_buffer + r->in.next;
    parse_file_record(raw, &r->record);
    r->in.next = (uint16_t)(r->in.next + file_record_size);
    if (r->record.size == 0) return end_of_files(r, raw);
    if (r->checksums == checksums_in_use) {
        payload_result built = file_as_built(r, record_at, raw);
        // A record that is not its copy is counted: the walk may go on behind it.
        if (built == result_record_differs) ++r->files;
        if (built != result_ok) return built;
    }
    ++r->files;
    bool folder = r->folders && r->record.compressed == record_folder;
    if (!folder) set_file_path(r);
    // A name that could reach outside the destination or open a device, or a size
    // that no file has: nothing may be created for it.
    if (!record_name_valid(r->record.name)) return result_bad_name;
    if (folder) return enter_folder(r);
    if (r->record.size < 0) return result_bad_size;
    return result_ok;
}

// ---- Reading past damage ----

namespace {

// The folder the walk stands in at record `index`, from the folders' records in front
// of it as the trailer gives them (copies; for version 1, the records where they lie):
// a walk that goes on behind damage, a damaged folder's record among it, still makes
// each file in its folder.
void follow_folders(payload_reader *r, uint32_t index) {
    r->folder_length = 0;
    r->depth = 0;
    r->path[0] = 0;
    if (!r->folders) return;
    file_record kept = r->record;
    for (uint32_t i = 0; i < index; ++i) {
        trailer_entry e;
        uint8_t raw[file_record_size];
        if (!trailer_entry_get(&r->index, &r->trailer, i, &e)) break;
        const uint8_t *bytes = e.record;
        if (r->trailer.version == trailer_version_records) {
            if (!input_read_at(&r->in, r->start + (int32_t)e.record_offset, raw, sizeof raw)) break;
            bytes = raw;
        }
        parse_file_record(bytes, &r->record);
        if (r->record.compressed == record_folder && record_name_valid(r->record.name)) enter_folder(r);
    }
    r->record = kept;
}

// The 22 bytes at file offset `at` into `raw`, from the input or read where they lie;
// a record on a later disk of a set is reached by going on to that disk (the disks
// between are asked for in turn), one on an earlier disk not at all.
bool record_at(payload_reader *r, int32_t at, uint8_t *raw) {
    if (at < r->in.part_end) return input_read_at(&r->in, at, raw, file_record_size);
    input_seek(&r->in, at);
    if (input_fill(&r->in, file_record_size) < file_record_size) return false;
    for (int i = 0; i < file_record_size; ++i) raw[i] = input_buffer[r->in.next + i];
    return true;
}

}  // namespace

payload_result seek_file(payload_reader *r, uint32_t index) {
    uint32_t end_offset = trailer_end_offset(&r->trailer, r->start);
    uint32_t offset = end_offset;
    bool is_file = index < r->trailer.count;
    trailer_entry e;
    if (index > r->trailer.count) return result_record_unreadable;
    if (is_file) {
        if (!trailer_entry_get(&r->index, &r->trailer, index, &e)) return result_record_unreadable;
        offset = e.record_offset;
        if (offset < install_header_size || offset > end_offset) return result_record_out_of_place;
    }
    int32_t at = r->start + (int32_t)offset;
    uint8_t raw[file_record_size];
    if (!record_at(r, at, raw)) return result_record_unreadable;
    parse_file_record(raw, &r->record);
    input_seek(&r->in, at);  // the walk goes on from the record
    r->files = index;
    r->has_crc = false;
    follow_folders(r, index);
    bool same = is_file ? trailer_entry_matches(&r->trailer, &e, raw)
                        : crc32_add(0, raw, sizeof raw) == r->trailer.end_crc;
    return same ? result_ok : result_record_differs;
}

}  // namespace vexo
