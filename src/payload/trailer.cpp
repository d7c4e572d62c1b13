// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Finding the integrity trailer from the file's end, checking every file as it shows
// them, and handing out its entries to the walk, all through the trailer's own handle.
#include "payload/trailer.h"

#include "payload/crc32.h"
#include "payload/lzw_format.h"
#include "payload/record_name.h"
#include "platform/dos.h"
#include "platform/little_endian.h"
#include "trailer_memory.h"

namespace vexo {

const uint8_t trailer_magic[trailer_magic_size] = {'V', 'E', 'X', 'O', '-', 'C', 'R', 'C'};

namespace {

bool is_magic(const uint8_t *p) {
    for (int i = 0; i < trailer_magic_size; ++i)
        if (p[i] != trailer_magic[i]) return false;
    return true;
}

void copy_bytes(uint8_t *to, const uint8_t *from, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
}

// Reads `count` bytes at file offset `at` into `to` through the trailer's handle,
// seeking only where it does not stand already; false when they cannot all be read.
bool trailer_read(trailer_input *t, int32_t at, uint8_t *to, uint32_t count) {
    for (uint32_t done = 0; done < count;) {
        uint16_t n = count - done < input_piece_max ? (uint16_t)(count - done) : (uint16_t)input_piece_max;
        int32_t from = at + (int32_t)done;
        if (t->shared) {
            if (!input_read_at(t->shared, from, to + done, n)) return t->failed = t->shared->failed, false;
        } else {
            if (t->failed) return false;
            // The handle stands where the last read left it, unless the payload's
            // input has read its tail through it since (input.h).
            bool placed = t->handle_at == from && t->tail_reads == t->input->tail_reads;
            if (!placed && lseek(t->handle, from, seek_start) != from) return t->failed = true, false;
            t->handle_at = -1;
            int16_t got = _read(t->handle, to + done, n);
            if (got < 0) return t->failed = true, false;
            t->handle_at = from + got;
            t->tail_reads = t->input->tail_reads;
            if (got != (int16_t)n) return false;
        }
        done += n;
    }
    return true;
}

// Whether the file ends in a footer; its length field in *length.
bool read_footer(trailer_input *t, const trailer_place *where, uint32_t *length) {
    uint8_t footer[trailer_footer_size];
    int32_t footer_at = where->end - trailer_footer_size;
    if (where->beyond || footer_at < 0 || !trailer_read(t, footer_at, footer, sizeof footer)) return false;
    *length = get_u32(footer);
    return is_magic(footer + 4);
}

// The trailer's bytes front to back, a piece at a time through a buffer (or straight
// from the window, where it holds the whole trailer).
struct stream {
    trailer_input *t;
    uint8_t *buffer;
    uint32_t size;    // of the buffer
    int32_t next_at;  // file offset of the next byte to read into it
    int32_t end;      // where the bytes to read end
    uint32_t held;    // bytes of the buffer that hold the file
    uint32_t used;    // of those, taken
};

// Makes the next `n` bytes (at most the buffer's size) available at *bytes; false
// when the file cannot give them.
bool stream_take(stream *s, uint32_t n, const uint8_t **bytes) {
    if (s->held - s->used < n) {
        uint32_t keep = s->held - s->used;
        copy_bytes(s->buffer, s->buffer + s->used, keep);
        int32_t left = s->end - s->next_at;
        uint32_t ask = s->size - keep < (uint32_t)left ? s->size - keep : (uint32_t)left;
        if (!trailer_read(s->t, s->next_at, s->buffer + keep, ask)) return false;
        s->next_at += (int32_t)ask;
        s->held = keep + ask;
        s->used = 0;
        if (s->held < n) return false;
    }
    *bytes = s->buffer + s->used;
    s->used += n;
    return true;
}

// A stream over the trailer's bytes from file offset `from` to `end`: straight from
// the window where it holds them, else read through `buffer`.
stream stream_at(trailer_input *t, int32_t from, int32_t end, uint8_t *buffer, uint32_t size) {
    stream s = {t, buffer, size, from, end, 0, 0};
    if (t->whole && from >= t->at && end <= t->at + (int32_t)t->held) {
        s.buffer = t->window + (from - t->at);
        s.size = s.held = (uint32_t)(end - from);
        s.next_at = end;
    }
    return s;
}

// Reads the whole trailer, from `start` through the footer, into the window when the
// target holds it whole; false when it does not (or could not be read).
bool hold_whole(trailer_input *t, int32_t start, uint32_t length) {
    if (!trailer_hold_whole) return false;
    uint8_t *whole = (uint8_t *)malloc(length);
    if (!whole) return false;
    if (!trailer_read(t, start, whole, length)) {
        free(whole);
        return false;
    }
    if (t->whole) free(t->window);
    t->window = whole;
    t->window_size = length;
    t->whole = true;
    t->at = start;
    t->held = length;
    return true;
}

// The bytes between a trailer's entries and its check: a set section in version 3.
uint32_t section_size(const trailer_facts *f) {
    return f->version == trailer_version_set ? set_section_size(f->disks) : 0u;
}

// The checks of the trailer's head against the file and the payload in front of it:
// the entries (and a version 3 trailer's set section) fill its length, and the payload
// fills the bytes in front of it, or, for a set, more than those.
payload_result check_head(const uint8_t *head, int32_t start, uint32_t length, int32_t payload_start,
                          trailer_facts *f, payload_checksums *checksums) {
    if (!is_magic(head)) return result_trailer_head;
    // Only a version above ours is a later one; 0 is none that was ever written.
    uint16_t version = get_u16(head + trailer_head_version);
    if (version == 0) return result_trailer_head;
    if (version > trailer_version_known) {
        *checksums = checksums_later;
        return result_ok;
    }
    f->version = version;
    f->entry_size = version == trailer_version_records ? trailer_v1_entry_size : trailer_v2_entry_size;
    f->count = get_u32(head + trailer_head_count);
    // Counted so that a huge count cannot wrap: the entries fill the length exactly,
    // but for a version 3 trailer's set section of 1 to disk_set_max disks.
    uint32_t entries = length - trailer_fixed_size;
    if (entries / f->entry_size < f->count) return result_trailer_head;
    uint32_t rest = entries - f->count * f->entry_size;
    f->disks = 1;
    if (version == trailer_version_set) {
        if (rest < set_section_size(1) || (rest - set_section_fixed_size) % set_part_end_size) return result_trailer_head;
        uint32_t disks = (rest - set_section_fixed_size) / set_part_end_size;
        if (disks > disk_set_max) return result_trailer_head;
        f->disks = (uint16_t)disks;
    } else if (rest != 0) {
        return result_trailer_head;
    }
    uint32_t payload_length = get_u32(head + trailer_head_payload_length), here = (uint32_t)(start - payload_start);
    bool fits = f->disks == 1 ? payload_length == here
                              : payload_length > here && payload_length <= (uint32_t)(INT32_MAX - payload_start);
    if (!fits) return result_trailer_head;
    f->start = start;
    f->payload_end = payload_start + (int32_t)payload_length;
    f->first_part_end = start;
    f->length = length;
    f->header_crc = get_u32(head + trailer_head_header_crc);
    f->end_crc = get_u32(head + trailer_head_end_crc);
    *checksums = checksums_in_use;
    return result_ok;
}

// A version 3 trailer's set section (`raw`): its disk count the one the length gave,
// and each disk's part ending behind the one before, disk 1's where the trailer begins
// and the last disk's where the payload does.
payload_result check_section(const uint8_t *raw, int32_t payload_start, trailer_facts *f) {
    if (get_u16(raw + set_section_count) != f->disks) return result_trailer_head;
    for (int i = 0; i < set_identity_size; ++i) f->identity[i] = raw[set_section_identity + i];
    uint32_t before = 0;
    for (uint16_t disk = 0; disk < f->disks; ++disk) {
        uint32_t end = get_u32(raw + set_section_part_ends + set_part_end_size * disk);
        if (end <= before) return result_trailer_head;
        if (disk == 0 && end != (uint32_t)(f->start - payload_start)) return result_trailer_head;
        before = end;
    }
    return before == (uint32_t)(f->payload_end - payload_start) ? result_ok : result_trailer_head;
}

// An entry's fields from its bytes.
void parse_entry(const trailer_facts *f, const uint8_t *raw, trailer_entry *e) {
    if (f->version == trailer_version_records) {
        e->record_offset = get_u32(raw + trailer_v1_record_offset);
        e->record_crc = get_u32(raw + trailer_v1_record_crc);
        e->data_crc = get_u32(raw + trailer_v1_data_crc);
        return;
    }
    e->record_offset = get_u32(raw + trailer_v2_record_offset);
    e->data_crc = get_u32(raw + trailer_v2_data_crc);
    copy_bytes(e->record, raw + trailer_v2_record, file_record_size);
    e->record_crc = 0;
}

int32_t entry_at(const trailer_facts *f, uint32_t index) {
    return f->start + trailer_head_size + (int32_t)(index * f->entry_size);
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
    uint32_t blocks = n / lzw_block_max + 1;
    uint32_t most = n + n / 2 + blocks;  // below 2^32: n is below 2^31
    return most > UINT32_MAX - data_end ? UINT32_MAX : data_end + most;
}

// Whether a record at `offset` may stand where *p says, whole in front of the
// terminating record at `end_offset` (a file's data must fit too: next_place and
// check_end see to it). The offset is bounded so before it is added to a position:
// the sum stays in the file.
bool in_place(const place *p, uint32_t offset, uint32_t end_offset) {
    bool in_order = p->exact ? offset == p->least : offset >= p->least && offset <= p->most;
    return in_order && offset <= end_offset - file_record_size;
}

// Where the record behind `record` (at `offset`) may stand, method 2 being deflate
// where the format is `extended`; false when its stored data runs past the
// terminating record.
bool next_place(place *p, uint32_t offset, const file_record *record, uint32_t end_offset, bool extended) {
    uint32_t data_end = offset + file_record_size;
    p->exact = record->compressed == 0;  // stored data is exactly `size` bytes
    p->least = p->exact ? data_end + (uint32_t)record->size : data_end + 1;
    uint32_t deflate_most = deflate_data_most(record->size);
    p->most = p->exact ? p->least
              : extended && record->compressed == record_deflate
                  ? (deflate_most > UINT32_MAX - data_end ? UINT32_MAX : data_end + deflate_most)
                  : lzw_data_end_most(data_end, record->size);
    return !p->exact || (p->least >= data_end && p->least <= end_offset);
}

// A file's name, as its record holds it: `raw`, 22 bytes.
uint32_t name_hash(const uint8_t *raw) {
    return crc32_add(0, raw + file_record_name, (uint32_t)record_name_length((const char *)raw + file_record_name));
}

bool same_name(const uint8_t *a, const uint8_t *b) {
    for (int i = 0; i < record_name_size; ++i) {
        if (a[file_record_name + i] != b[file_record_name + i]) return false;
        if (!a[file_record_name + i]) return true;
    }
    return true;
}

// What the check needs to read a file's record: the trailer and, for version 1, the
// payload where the records lie.
struct files_source {
    trailer_input *t;
    const trailer_facts *f;
    payload_input *in;
    int32_t payload_start;
};

// File `index`'s entry and record (22 bytes in `raw`) where the stream does not hold
// them: a name met before, compared again.
bool record_of(const files_source *src, uint32_t index, uint8_t *raw) {
    uint8_t bytes[trailer_entry_size_max];
    trailer_entry e;
    int32_t at = entry_at(src->f, index);
    if (src->t->whole) copy_bytes(bytes, src->t->window + (at - src->t->at), src->f->entry_size);
    else if (!trailer_read(src->t, at, bytes, src->f->entry_size)) return false;
    parse_entry(src->f, bytes, &e);
    if (src->f->version != trailer_version_records) {
        copy_bytes(raw, e.record, file_record_size);
        return true;
    }
    return input_read_at(src->in, src->payload_start + (int32_t)e.record_offset, raw, file_record_size);
}

// An open-addressed table of names met: slots of a name's hash, its file's index plus
// 1 (0: a free slot) and the folder it lies in (the folder record's index plus 1, 0
// for the destination), 32 bits each, in bytes handed to it.
struct name_table {
    uint8_t *slots;
    uint32_t mask;      // slots - 1: a power of 2 less 1
    uint32_t capacity;  // names held at most: half the slots
};

enum { slot_size = 12 };

void clear_table(name_table *n) {
    for (uint32_t i = 0; i <= n->mask; ++i) put_u32(n->slots + i * slot_size + 4, 0);
}

// Whether a name with `hash` (`raw` its record) in folder `folder` was met before in
// the table: true, with *twice set, when it was; false when a record could not be
// read. `index` is added unless `look_only`.
bool meet_name(const files_source *src, name_table *n, uint32_t hash, const uint8_t *raw, uint32_t folder,
               uint32_t index, bool look_only, bool *twice) {
    *twice = false;
    uint32_t i = hash & n->mask;
    for (uint32_t held; (held = get_u32(n->slots + i * slot_size + 4)) != 0; i = (i + 1) & n->mask) {
        const uint8_t *slot = n->slots + i * slot_size;
        if (get_u32(slot) != hash || get_u32(slot + 8) != folder) continue;
        uint8_t other[file_record_size];
        if (!record_of(src, held - 1, other)) return false;
        if (same_name(raw, other)) return *twice = true;
    }
    if (!look_only) {
        uint8_t *slot = n->slots + i * slot_size;
        put_u32(slot, hash);
        put_u32(slot + 4, index + 1);
        put_u32(slot + 8, folder);
    }
    return true;
}

// A table in `bytes` bytes at `memory`: the largest power of 2 of slots that fits.
name_table table_in(uint8_t *memory, uint32_t bytes) {
    uint32_t slots = 1;
    while (slots * 2 * slot_size <= bytes) slots *= 2;
    name_table n = {memory, slots - 1, slots / 2};
    return n;
}

// One file as the check meets it: its entry, its record's 22 bytes, the record, and
// the folder it lies in (index of the folder's record plus 1, 0: the destination).
struct met_file {
    trailer_entry entry;
    uint8_t raw[file_record_size];
    file_record record;
    uint32_t folder;
};

// The folders the records have entered so far, as the walk will make them.
enum { depth_max = folder_path_max / 2 + 1 };  // "A\B\..." of 63 characters at most
struct tree {
    bool folders;                   // the header allows them
    uint8_t depth;                  // of the current folder; 0: the destination
    uint32_t folder[depth_max + 1]; // at each depth, the current folder's record index plus 1
    uint8_t length[depth_max + 1];  // at each depth, the length of its path
    uint8_t deepest;                // the longest folder path met
};

void tree_start(tree *t, bool folders) {
    t->folders = folders;
    t->depth = 0;
    t->folder[0] = 0;
    t->length[0] = 0;
    t->deepest = 0;
}

bool is_folder(const tree *t, const file_record *r) { return t->folders && r->compressed == record_folder; }

// Places record `index` in the tree: m->folder the folder it lies in; a folder's
// record becomes the current folder, at a depth that must follow the one before and
// with a path of at most 63 characters.
payload_result tree_step(tree *t, uint32_t index, met_file *m) {
    if (!is_folder(t, &m->record)) {
        m->folder = t->folder[t->depth];
        return result_ok;
    }
    int32_t depth = m->record.size;
    if (depth < 1 || depth > t->depth + 1 || depth > depth_max) return result_bad_folder;
    uint32_t length = (depth > 1 ? t->length[depth - 1] + 1u : 0u) + (uint32_t)record_name_length(m->record.name);
    if (length > folder_path_max) return result_bad_folder;
    m->folder = t->folder[depth - 1];
    t->depth = (uint8_t)depth;
    t->folder[depth] = index + 1;
    t->length[depth] = (uint8_t)length;
    if (length > t->deepest) t->deepest = (uint8_t)length;
    return result_ok;
}

// The record's bytes of an entry: its copy, or (version 1) the record where it lies.
bool record_bytes(const files_source *src, const trailer_entry *e, uint8_t *raw) {
    if (src->f->version != trailer_version_records) {
        copy_bytes(raw, e->record, file_record_size);
        return true;
    }
    return input_read_at(src->in, src->payload_start + (int32_t)e->record_offset, raw, file_record_size);
}

// Takes the next file's entry from the stream, with its record.
bool take_file(const files_source *src, stream *s, met_file *m) {
    const uint8_t *bytes;
    if (!stream_take(s, src->f->entry_size, &bytes)) return false;
    parse_entry(src->f, bytes, &m->entry);
    if (!record_bytes(src, &m->entry, m->raw)) return false;
    parse_file_record(m->raw, &m->record);
    return true;
}

// The checks of the file (or folder) whose entry is `bytes` and whose record must
// stand where *p says: its place, its record's CRC-32 (version 1), its size, its name
// and its place in the tree.
payload_result check_file(const files_source *src, const uint8_t *bytes, place *p, tree *t, uint32_t index,
                          met_file *m) {
    parse_entry(src->f, bytes, &m->entry);
    uint32_t offset = m->entry.record_offset, end_offset = trailer_end_offset(src->f, src->payload_start);
    if (!in_place(p, offset, end_offset)) return result_record_out_of_place;
    if (!record_bytes(src, &m->entry, m->raw)) return result_record_unreadable;
    parse_file_record(m->raw, &m->record);
    if (src->f->version == trailer_version_records && crc32_add(0, m->raw, file_record_size) != m->entry.record_crc)
        return result_record_differs;
    if (m->record.size < 0) return result_bad_size;
    if (m->record.size == 0) return result_record_out_of_place;  // only the terminating record has size 0
    if (!record_name_valid(m->record.name)) return result_bad_name;
    payload_result placed = tree_step(t, index, m);
    if (placed != result_ok) return placed;
    if (is_folder(t, &m->record)) {  // no data: the next record follows at once
        p->exact = true;
        p->least = p->most = offset + file_record_size;
        return p->least <= end_offset ? result_ok : result_record_out_of_place;
    }
    return next_place(p, offset, &m->record, end_offset, t->folders) ? result_ok : result_record_out_of_place;
}

// Meets file `index`'s name in the table: result_name_twice when it was met before.
payload_result meet(const files_source *src, name_table *n, const met_file *m, uint32_t index, bool look_only) {
    bool twice;
    if (!meet_name(src, n, name_hash(m->raw), m->raw, m->folder, index, look_only, &twice))
        return result_record_unreadable;
    return twice ? result_name_twice : result_ok;
}

// Whether the terminating record stands where the last file's data lets it (*p), and
// for version 1, whose trailer holds no copies, is as built where it lies.
payload_result check_end(const files_source *src, const place *p) {
    uint32_t end_offset = trailer_end_offset(src->f, src->payload_start);
    if (p->exact ? end_offset != p->least : end_offset < p->least || end_offset > p->most) return result_end_differs;
    if (src->f->version != trailer_version_records) return result_ok;  // compared when the walk reaches it
    uint8_t raw[file_record_size];
    if (!input_read_at(src->in, src->f->start - file_record_size, raw, file_record_size))
        return result_record_unreadable;
    return get_u32(raw) == 0 && crc32_add(0, raw, file_record_size) == src->f->end_crc ? result_ok : result_end_differs;
}

// Names of files `first` on, each looked for among those before it in the table, the
// table holding files `first` to `first` + capacity - 1 (the first pass's are checked
// as they are met). The tree is followed from the first file on, to know each one's
// folder; the records were checked in the first pass.
payload_result names_from(const files_source *src, name_table *n, bool folders, uint32_t first, uint8_t *buffer,
                          uint32_t size, uint32_t *failed) {
    clear_table(n);
    stream s = stream_at(src->t, entry_at(src->f, 0), entry_at(src->f, src->f->count), buffer, size);
    tree t;
    tree_start(&t, folders);
    met_file m;
    for (uint32_t i = 0; i < src->f->count; ++i) {
        if (!take_file(src, &s, &m)) return result_record_unreadable;
        tree_step(&t, i, &m);
        if (i < first) continue;
        *failed = i;
        payload_result r = meet(src, n, &m, i, i - first >= n->capacity);
        if (r != result_ok) return r;
    }
    return result_ok;
}

// Takes `n` bytes from the stream, adding them to *crc.
bool take_summed(stream *s, uint32_t n, const uint8_t **bytes, uint32_t *crc) {
    if (!stream_take(s, n, bytes)) return false;
    *crc = crc32_add(*crc, *bytes, n);
    return true;
}

// The memory the names' table takes: one for every name from the heap where the
// target holds the whole trailer (*heap, to be freed), else the scratch's second half,
// the stream's pieces in the first.
name_table names_memory(const trailer_input *t, uint32_t names, uint8_t *scratch, uint16_t scratch_size,
                        uint8_t **heap) {
    uint32_t table_bytes = 16, half = scratch_size / 2u;
    while (table_bytes < names * 2u * slot_size && table_bytes < 0x40000000u) table_bytes *= 2;
    *heap = trailer_hold_whole && t->whole && names ? (uint8_t *)malloc(table_bytes) : 0;
    name_table n = *heap ? table_in(*heap, table_bytes) : table_in(scratch + half, scratch_size - half);
    clear_table(&n);
    return n;
}

// The trailer's entries, each checked as it is read (checked), and every byte up to
// the check summed into *crc; the first damage in *files.
bool read_entries(const files_source *src, stream *s, name_table *n, tree *t, bool checked, uint32_t *crc,
                  payload_result *files, uint32_t *failed, file_record *found) {
    place p = {install_header_size, install_header_size, true};  // the first record follows the header at once
    met_file m;
    const uint8_t *bytes;
    for (uint32_t i = 0; checked && i < src->f->count; ++i) {
        if (!take_summed(s, src->f->entry_size, &bytes, crc)) return false;
        if (*files != result_ok) continue;
        *failed = i;
        payload_result r = check_file(src, bytes, &p, t, i, &m);
        if (r == result_ok) r = meet(src, n, &m, i, i >= n->capacity);
        if (r != result_ok) {
            *files = r;
            *found = m.record;
        }
    }
    if (checked && *files == result_ok) *files = check_end(src, &p);
    return true;
}

// A version 3 trailer's set section, behind the entries, summed into *crc and checked
// (*fits its damage).
bool read_section(stream *s, int32_t payload_start, bool checked, trailer_facts *f, uint32_t *crc,
                  payload_result *fits) {
    const uint8_t *bytes;
    if (!checked || f->version != trailer_version_set) return true;
    if (!take_summed(s, section_size(f), &bytes, crc)) return false;
    if (*fits == result_ok) *fits = check_section(bytes, payload_start, f);
    return true;
}

// The bytes of the stream up to file offset `until` (from `at`), summed into *crc.
bool sum_through(stream *s, int32_t at, int32_t until, uint32_t *crc) {
    const uint8_t *bytes;
    while (at < until) {
        uint32_t n = until - at < 512 ? (uint32_t)(until - at) : 512;
        if (!take_summed(s, n, &bytes, crc)) return false;
        at += (int32_t)n;
    }
    return true;
}

}  // namespace

void trailer_start(trailer_input *t, int16_t handle, payload_input *shared) {
    t->handle = handle;
    t->shared = handle == -1 ? shared : 0;
    t->input = shared;
    t->handle_at = -1;
    t->tail_reads = 0;
    t->at = 0;
    t->held = 0;
    t->failed = false;
    t->window = t->small;
    t->window_size = sizeof t->small;
    t->whole = false;
    t->kept = 0;
}

payload_result trailer_keep(trailer_input *t, const trailer_facts *f, uint8_t *scratch, uint16_t scratch_size) {
    if (t->whole || f->disks < 2 || t->kept) return result_ok;
    uint32_t bytes = f->count * f->entry_size;
    if (bytes > 0xFFFFu) return result_no_memory;
    // The entries are needed; the CRC-32's tables only make it quicker.
    if (!(t->kept = far_alloc((uint16_t)bytes))) crc32_give_back();
    if (!t->kept && !(t->kept = far_alloc((uint16_t)bytes))) return result_no_memory;
    for (uint32_t done = 0; done < bytes;) {
        uint16_t n = bytes - done < scratch_size ? (uint16_t)(bytes - done) : scratch_size;
        if (!trailer_read(t, entry_at(f, 0) + (int32_t)done, scratch, n)) return result_read_failed;
        far_put(t->kept, (uint16_t)done, scratch, n);
        done += n;
    }
    return result_ok;
}

void trailer_let_go(trailer_input *t) {
    if (t->handle != -1) _close(t->handle);
    t->handle = -1;
    t->failed = true;  // nothing more is read through it
}

void trailer_close(trailer_input *t) {
    if (t->handle != -1) _close(t->handle);
    t->handle = -1;
    far_free(t->kept);
    t->kept = 0;
    if (t->whole) free(t->window);
    t->window = t->small;
    t->window_size = sizeof t->small;
    t->whole = false;
    t->held = 0;
}

payload_result trailer_find(trailer_input *t, const trailer_place *where, payload_input *in, uint8_t *scratch,
                            uint16_t scratch_size, trailer_facts *facts, payload_checksums *checksums,
                            uint32_t *failed, file_record *found) {
    *checksums = checksums_none;
    *failed = 0;
    uint32_t length;
    bool footer = read_footer(t, where, &length);
    if (t->failed) return result_read_failed;
    // With a locator the trailer must be there, ending where the installer does.
    if (!footer) return where->located ? result_trailer_missing : result_ok;
    // The smallest payload, a header and the terminating record, lies in front of it.
    int32_t room = where->end - where->payload_start - install_header_size - file_record_size;
    if (length < trailer_fixed_size || room < 0 || length > (uint32_t)room) return result_trailer_length;
    int32_t start = where->end - (int32_t)length;
    if (where->located && start != where->locator_trailer) return result_trailer_missing;
    hold_whole(t, start, length);
    // One pass, front to back: the head, each entry checked as it comes, every byte up
    // to the check summed on the way; what the checks found counts once the sum does.
    int32_t check_at = where->end - trailer_footer_size - trailer_check_size;
    stream s = stream_at(t, start, where->end - trailer_footer_size, scratch, scratch_size / 2u);
    const uint8_t *bytes;
    uint8_t head[trailer_head_size];
    uint32_t crc = 0;
    if (!take_summed(&s, trailer_head_size, &bytes, &crc)) return t->failed ? result_read_failed : result_trailer_length;
    for (int i = 0; i < trailer_head_size; ++i) head[i] = bytes[i];
    payload_result fits = check_head(head, start, length, where->payload_start, facts, checksums);
    bool checked = fits == result_ok && *checksums == checksums_in_use;
    files_source src = {t, facts, in, where->payload_start};
    uint8_t *heap = 0;
    // Only a head that fits the trailer's length says how many names there are.
    name_table n = names_memory(t, checked ? facts->count : 0, scratch, scratch_size, &heap);
    payload_result files = result_ok;
    tree folders;
    tree_start(&folders, where->folders);
    bool whole = read_entries(&src, &s, &n, &folders, checked, &crc, &files, failed, found) &&
                 read_section(&s, where->payload_start, checked, facts, &crc, &fits) &&
                 sum_through(&s, checked ? entry_at(facts, facts->count) + (int32_t)section_size(facts)
                                         : start + trailer_head_size,
                             check_at, &crc) &&
                 stream_take(&s, trailer_check_size, &bytes);
    if (!whole || crc != get_u32(bytes)) {
        free(heap);
        *checksums = checksums_none;
        if (!whole) return t->failed || in->failed ? result_read_failed : result_trailer_length;
        return result_trailer_check;
    }
    // Names beyond what one table holds are met again in later passes.
    for (uint32_t first = n.capacity; checked && files == result_ok && first < facts->count; first += n.capacity)
        files = names_from(&src, &n, where->folders, first, scratch, scratch_size / 2u, failed);
    facts->deepest = folders.deepest;
    free(heap);
    if (fits != result_ok) *checksums = checksums_none;
    if (fits != result_ok || !checked) return fits;
    if (files == result_record_unreadable && (t->failed || in->failed)) return result_read_failed;
    return files;
}

bool trailer_entry_get(trailer_input *t, const trailer_facts *f, uint32_t index, trailer_entry *entry) {
    if (index >= f->count) return false;
    int32_t at = entry_at(f, index);
    if (t->kept) {
        far_get(t->kept, (uint16_t)(index * f->entry_size), t->small, f->entry_size);
        parse_entry(f, t->small, entry);
        return true;
    }
    if (at < t->at || at + f->entry_size > t->at + (int32_t)t->held) {
        // A window of whole entries from this one on: entries asked for in order are
        // read front to back, each read beginning where the last one ended.
        uint32_t left = (f->count - index) * f->entry_size;
        uint32_t n = t->window_size / f->entry_size * f->entry_size;
        if (n > left) n = left;
        t->held = 0;
        if (t->whole || !trailer_read(t, at, t->window, n)) return false;
        t->at = at;
        t->held = n;
    }
    parse_entry(f, t->window + (at - t->at), entry);
    return true;
}

bool trailer_entry_matches(const trailer_facts *facts, const trailer_entry *entry, const uint8_t *raw) {
    if (facts->version == trailer_version_records) return crc32_add(0, raw, file_record_size) == entry->record_crc;
    for (int i = 0; i < file_record_size; ++i)
        if (raw[i] != entry->record[i]) return false;
    return true;
}

uint32_t trailer_end_offset(const trailer_facts *facts, int32_t payload_start) {
    return (uint32_t)(facts->payload_end - payload_start) - file_record_size;
}

bool trailer_cut_short(trailer_input *t, payload_input *in, const trailer_place *where) {
    uint32_t length;
    return input_fill(in, trailer_magic_size) >= trailer_magic_size && is_magic(input_buffer + in->next) &&
           !read_footer(t, where, &length);
}

}  // namespace vexo
