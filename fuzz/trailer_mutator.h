// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A libFuzzer custom mutator for whole installer files that carry an integrity
// trailer. Random byte changes break the trailer's own CRC-32 (or a record's, or the
// locator's) and so never get past it; these mutations change the trailer's fields,
// the records it points to or their copies in it, the locator or any byte, and then
// make the CRC-32s (and the locator's length, trailer place and program CRC-32)
// match again, so that the checks behind the CRCs meet lying counts, offsets,
// lengths, sizes and names. Trailers of both versions are mutated, and turned from
// one into the other. An input without a trailer is mutated as libFuzzer would.
#ifndef VEXO_FUZZ_TRAILER_MUTATOR_H
#define VEXO_FUZZ_TRAILER_MUTATOR_H

#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "payload/crc32.h"
#include "payload/locator.h"
#include "payload/payload.h"
#include "payload/trailer.h"
#include "platform/little_endian.h"
#include "platform/mz.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

namespace fuzz {

// Where the payload and its trailer lie in an input, by offset.
struct trailer_view {
    size_t payload;  // the install header's first byte
    size_t end;      // the installer's end: the locator's length where it lies inside the input
    bool located;    // the MZ header holds the locator's magic
    size_t start;    // the trailer's first byte
    size_t check;    // its check: the CRC-32 of the bytes from start to here
    uint32_t count;  // entries that lie whole inside the trailer
    size_t entry;    // bytes of an entry, by the trailer's version
};

// Whether the MZ header has the locator's place (as the reader asks) and it holds the
// magic.
inline bool has_locator(const uint8_t *data, size_t size) {
    return size >= vexo::locator_end && vexo::get_u16(data + vexo::mz_header_paragraphs) * 16u >= vexo::locator_end &&
           memcmp(data + vexo::locator_at, vexo::locator_magic, vexo::locator_magic_size) == 0;
}

// The installer's end as the reader takes it: the locator's length where that lies
// inside the input (bytes behind it are not the installer's), else the input's end.
inline size_t installer_end(const uint8_t *data, size_t size) {
    if (!has_locator(data, size)) return size;
    uint32_t length = vexo::get_u32(data + vexo::locator_at + vexo::locator_length);
    return length >= vexo::mz_header_size && length <= size ? length : size;
}

// Finds the trailer as the reader does, from the footer at the installer's end; false
// when there is none that fits the input.
inline bool view_trailer(const uint8_t *data, size_t size, trailer_view *v) {
    if (size < vexo::mz_header_size + vexo::trailer_fixed_size) return false;
    v->payload = vexo::mz_relocations_end(data);
    v->located = has_locator(data, size);
    v->end = installer_end(data, size);
    if (v->payload > v->end || v->end < vexo::trailer_fixed_size) return false;
    uint32_t length = vexo::get_u32(data + v->end - vexo::trailer_footer_size);
    if (memcmp(data + v->end - vexo::trailer_magic_size, vexo::trailer_magic, vexo::trailer_magic_size) != 0 ||
        length < vexo::trailer_fixed_size || length > v->end - v->payload)
        return false;
    v->start = v->end - length;
    v->check = v->end - vexo::trailer_footer_size - vexo::trailer_check_size;
    uint16_t version = vexo::get_u16(data + v->start + vexo::trailer_head_version);
    v->entry = version == vexo::trailer_version_records ? vexo::trailer_v1_entry_size : vexo::trailer_v2_entry_size;
    v->count = (uint32_t)((v->check - v->start - vexo::trailer_head_size) / v->entry);
    return true;
}

inline size_t entry_at(const trailer_view &v, uint32_t index) {
    return v.start + vexo::trailer_head_size + (size_t)index * v.entry;
}

inline bool is_v1(const trailer_view &v) { return v.entry == vexo::trailer_v1_entry_size; }

// File offset of the record entry `index` points to; past the trailer's start when it
// does not lie whole in front of it.
inline size_t record_at(const uint8_t *data, const trailer_view &v, uint32_t index) {
    size_t record = v.payload + vexo::get_u32(data + entry_at(v, index) + vexo::trailer_v2_record_offset);
    return record <= v.start && vexo::file_record_size <= v.start - record ? record : v.start + 1;
}

// The CRC-32 of `count` bytes at `at`, or `otherwise` when they do not lie inside.
inline uint32_t crc_if_inside(const uint8_t *data, size_t size, size_t at, size_t count, uint32_t otherwise) {
    return at <= size && count <= size - at ? vexo::crc32_add(0, data + at, (uint32_t)count) : otherwise;
}

// Makes the locator's own CRC-32 match its 20 bytes in front of it.
inline void seal_locator_crc(uint8_t *data) {
    uint8_t *l = data + vexo::locator_at;
    vexo::put_u32(l + vexo::locator_crc, vexo::crc32_add(0, l, vexo::locator_crc));
}

// Makes the locator true again where the input has one: the installer's end, the
// trailer's place, the program part's CRC-32 (every byte in front of the payload, the
// locator's own 24 left out) and its own CRC-32.
inline void reseal_locator(uint8_t *data, size_t size, const trailer_view &v) {
    if (!v.located) return;
    uint8_t *l = data + vexo::locator_at;
    vexo::put_u32(l + vexo::locator_length, (uint32_t)v.end);
    vexo::put_u32(l + vexo::locator_trailer, (uint32_t)v.start);
    size_t payload = vexo::mz_relocations_end(data);
    if (payload >= vexo::locator_end && payload <= size) {
        uint32_t crc = vexo::crc32_add(0, data, vexo::locator_at);
        vexo::put_u32(l + vexo::locator_program_crc,
                      vexo::crc32_add(crc, data + vexo::locator_end, (uint32_t)(payload - vexo::locator_end)));
    }
    seal_locator_crc(data);
}

// Makes the CRC-32s the trailer holds match the bytes where they point: the
// header's, the terminating record's, each record's (version 1) or each record's copy
// (version 2: the copy follows the record), with `contents` each stored file's
// content's too (else content changed by a mutation is for the check of the content
// to find), then the trailer's own check.
inline void reseal_all(uint8_t *data, const trailer_view &v, bool contents) {
    uint8_t *head = data + v.start;
    uint32_t header_crc = vexo::get_u32(head + vexo::trailer_head_header_crc);
    vexo::put_u32(head + vexo::trailer_head_header_crc, crc_if_inside(data, v.start, v.payload, vexo::install_header_size, header_crc));
    if (v.start >= v.payload + vexo::file_record_size)
        vexo::put_u32(head + vexo::trailer_head_end_crc,
                      vexo::crc32_add(0, data + v.start - vexo::file_record_size, vexo::file_record_size));
    size_t data_crc_field = is_v1(v) ? vexo::trailer_v1_data_crc : vexo::trailer_v2_data_crc;
    for (uint32_t i = 0; i < v.count; ++i) {
        uint8_t *entry = data + entry_at(v, i);
        size_t record = record_at(data, v, i);
        if (record > v.start) continue;
        if (is_v1(v))
            vexo::put_u32(entry + vexo::trailer_v1_record_crc, vexo::crc32_add(0, data + record, vexo::file_record_size));
        else
            memcpy(entry + vexo::trailer_v2_record, data + record, vexo::file_record_size);
        if (!contents || data[record + vexo::file_record_compressed] != 0) continue;
        uint32_t stored = vexo::get_u32(data + record + vexo::file_record_data_size);
        uint32_t data_crc = vexo::get_u32(entry + data_crc_field);
        vexo::put_u32(entry + data_crc_field,
                      crc_if_inside(data, v.start, record + vexo::file_record_size, stored, data_crc));
    }
    vexo::put_u32(data + v.check, vexo::crc32_add(0, data + v.start, (uint32_t)(v.check - v.start)));
}

// A 32-bit value for a field: near the limits of signed and unsigned offsets, near
// the input's own sizes, near what the field holds, or any.
inline uint32_t lying_value(std::minstd_rand &rng, uint32_t now, const trailer_view &v, size_t size) {
    static const uint32_t limits[] = {0, 1, 21, 22, 88, 110, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    uint32_t delta = (uint32_t)(rng() % 49) - 24u;
    switch (rng() % 4) {
    case 0: return limits[rng() % (sizeof limits / sizeof limits[0])] + (rng() % 2 ? delta : 0);
    case 1: {
        const uint32_t sizes[] = {(uint32_t)size, (uint32_t)(v.end - v.payload), (uint32_t)(v.start - v.payload),
                                  (uint32_t)v.start, (uint32_t)v.end, (uint32_t)v.payload};
        return sizes[rng() % 6] + delta;
    }
    case 2: return now + delta;
    default: return (uint32_t)rng();
    }
}

// Moves the installer's end by `delta` bytes, `at` and all behind it with it (the
// bytes behind the installer too), and writes the trailer's new length in the footer
// and the new end in the locator; false when the input would grow past `max_size`.
inline bool move_end(uint8_t *data, size_t *size, size_t max_size, const trailer_view &v, size_t at, long delta) {
    if (delta > 0 && *size + (size_t)delta > max_size) return false;
    memmove(data + at + delta, data + at, *size - at);
    *size += delta;
    size_t end = v.end + delta;
    vexo::put_u32(data + end - vexo::trailer_footer_size, (uint32_t)(end - v.start));
    if (v.located) vexo::put_u32(data + vexo::locator_at + vexo::locator_length, (uint32_t)end);
    return true;
}

// Puts one more entry behind entry `index` (a copy of it), or takes entry `index`
// away: the count and the length follow, so that they stay consistent. Returns the
// new size.
inline size_t add_or_drop_entry(uint8_t *data, size_t size, size_t max_size, const trailer_view &v, uint32_t index, bool add) {
    size_t at = entry_at(v, index);
    if (!add && v.count == 0) return size;
    if (!move_end(data, &size, max_size, v, add ? at : at + v.entry, add ? (long)v.entry : -(long)v.entry)) return size;
    uint8_t *head = data + v.start;
    vexo::put_u32(head + vexo::trailer_head_count, vexo::get_u32(head + vexo::trailer_head_count) + (add ? 1u : -1u));
    return size;
}

// Entry `index` in the other version's layout: version 1's record CRC-32 from the
// copy, or version 2's copy from the record where it lies (zeros where it does not).
inline void other_entry(const uint8_t *data, const trailer_view &v, uint32_t index, uint8_t *to) {
    const uint8_t *from = data + entry_at(v, index);
    vexo::put_u32(to + vexo::trailer_v2_record_offset, vexo::get_u32(from + vexo::trailer_v1_record_offset));
    if (!is_v1(v)) {
        vexo::put_u32(to + vexo::trailer_v1_record_crc,
                      vexo::crc32_add(0, from + vexo::trailer_v2_record, vexo::file_record_size));
        vexo::put_u32(to + vexo::trailer_v1_data_crc, vexo::get_u32(from + vexo::trailer_v2_data_crc));
        return;
    }
    vexo::put_u32(to + vexo::trailer_v2_data_crc, vexo::get_u32(from + vexo::trailer_v1_data_crc));
    size_t record = record_at(data, v, index);
    if (record > v.start) memset(to + vexo::trailer_v2_record, 0, vexo::file_record_size);
    else memcpy(to + vexo::trailer_v2_record, data + record, vexo::file_record_size);
}

// Writes the trailer anew in the other version (1 for 2, 2 for 1), entry for entry,
// as a builder of that version would have. Returns the new size.
inline size_t other_version(uint8_t *data, size_t size, size_t max_size, const trailer_view &v) {
    size_t other = is_v1(v) ? vexo::trailer_v2_entry_size : vexo::trailer_v1_entry_size;
    std::vector<uint8_t> entries(v.count * other);
    for (uint32_t i = 0; i < v.count; ++i) other_entry(data, v, i, entries.data() + i * other);
    long delta = ((long)other - (long)v.entry) * (long)v.count;
    if (!move_end(data, &size, max_size, v, entry_at(v, v.count), delta)) return size;
    if (!entries.empty()) memcpy(data + entry_at(v, 0), entries.data(), entries.size());
    vexo::put_u16(data + v.start + vexo::trailer_head_version,
                  is_v1(v) ? vexo::trailer_version_copies : vexo::trailer_version_records);
    return size;
}

// A name for a record: one the rule must refuse (a device's, with or without an
// extension and in any case, a dot or two, a path, a wildcard, too long, empty), or
// one it takes, in upper or lower case.
inline const char *odd_name(std::minstd_rand &rng) {
    static const char *const names[] = {"CON", "con.txt", "PRN.DAT", "AUX", "NUL", "Nul.x", "CLOCK$", "COM1", "com9.bat",
                                        "LPT1", "LPT9.X", "..", ".", "...", "A\\B.TXT", "C:X", "A B", "*.*", "A?.TXT",
                                        "LONGNAME1.TXT", "A.B.C", "A.", ".TXT", "", "README.TXT", "readme.txt", "VEXO.DAT"};
    return names[rng() % (sizeof names / sizeof names[0])];
}

// Changes the 13-byte name field at `name`: an odd name, another file's (`other`),
// lower case, a byte above 127, or no NUL at all.
inline void mutate_name(uint8_t *name, const uint8_t *other, std::minstd_rand &rng) {
    switch (rng() % 5) {
    case 0: {  // a name of 13 characters fills the field: no NUL
        const char *odd = odd_name(rng);
        memset(name, 0, vexo::record_name_size);
        memcpy(name, odd, strlen(odd) < vexo::record_name_size ? strlen(odd) : vexo::record_name_size);
        break;
    }
    case 1: memcpy(name, other, vexo::record_name_size); break;
    case 2:
        for (int i = 0; i < vexo::record_name_size; ++i) name[i] = (uint8_t)tolower(name[i]);
        break;
    case 3: name[rng() % vexo::record_name_size] = (uint8_t)(0x80 + rng() % 0x80); break;
    default:
        for (int i = 0; i < vexo::record_name_size; ++i)
            if (!name[i]) name[i] = (uint8_t)('A' + rng() % 26);
        break;
    }
}

// Where a mutation of a file's record goes: version 2's copy in the trailer (and, for
// the record left equal, the record in the payload too), version 1's record in the
// payload. Returns the copy to keep as it is when the record is left different, else
// null.
inline uint8_t *mutate_record_copy(uint8_t *data, const trailer_view &v, uint32_t index, std::minstd_rand &rng,
                                   size_t size) {
    size_t record = record_at(data, v, index);
    uint8_t *copy = is_v1(v) ? nullptr : data + entry_at(v, index) + vexo::trailer_v2_record;
    uint8_t *target = copy ? copy : record <= v.start ? data + record : nullptr;
    if (!target) return nullptr;
    // The other file's name: its copy, or its record where it lies.
    uint32_t j = (uint32_t)(rng() % v.count);
    size_t other_record = record_at(data, v, j);
    const uint8_t *other = copy ? data + entry_at(v, j) + vexo::trailer_v2_record
                                : other_record <= v.start ? data + other_record : target;
    switch (rng() % 4) {
    case 0: vexo::put_u32(target + vexo::file_record_data_size, lying_value(rng, vexo::get_u32(target), v, size)); break;
    case 1: target[vexo::file_record_compressed] = (uint8_t)(rng() % 3 ? rng() % 2 : rng()); break;
    default: mutate_name(target + vexo::file_record_name, other + vexo::file_record_name, rng); break;
    }
    if (!copy) return nullptr;
    bool equal = rng() % 2 && record <= v.start;
    if (equal) memcpy(data + record, copy, vexo::file_record_size);
    return equal ? nullptr : copy;
}

// Changes the locator: a field made to lie (its own CRC-32 made to match), bytes put
// behind the installer's end, or the program part's bytes (its CRC-32 made to match
// them); a header with the place and no locator gets one. Returns the new size.
inline size_t mutate_locator(uint8_t *data, size_t size, size_t max_size, std::minstd_rand &rng, trailer_view v) {
    if (!v.located) {
        if (size < vexo::locator_end || v.payload < vexo::locator_end) return size;
        memcpy(data + vexo::locator_at, vexo::locator_magic, vexo::locator_magic_size);
        if (vexo::get_u16(data + vexo::mz_header_paragraphs) * 16u < vexo::locator_end)
            vexo::put_u16(data + vexo::mz_header_paragraphs, (uint16_t)((vexo::locator_end + 15) / 16));
        v.located = true;
        reseal_locator(data, size, v);
        return size;
    }
    switch (rng() % 3) {
    case 0: {
        static const int fields[] = {vexo::locator_length, vexo::locator_trailer, vexo::locator_program_crc};
        uint8_t *field = data + vexo::locator_at + fields[rng() % 3];
        vexo::put_u32(field, lying_value(rng, vexo::get_u32(field), v, size));
        seal_locator_crc(data);
        return size;
    }
    case 1: {  // what a download tool or a signature puts behind the installer
        size_t n = 1 + rng() % 64;
        if (size + n > max_size) return size;
        for (size_t i = 0; i < n; ++i) data[size + i] = (uint8_t)rng();
        size += n;
        break;
    }
    default: {  // the program part, the locator's own bytes left as they are
        if (v.payload < vexo::locator_end) return size;
        uint8_t locator[vexo::locator_size];
        memcpy(locator, data + vexo::locator_at, sizeof locator);
        LLVMFuzzerMutate(data, v.payload, v.payload);
        memcpy(data + vexo::locator_at, locator, sizeof locator);
        v.located = has_locator(data, size);
        break;
    }
    }
    reseal_locator(data, size, v);
    return size;
}

// One mutation of an input with a trailer; returns the new size.
inline size_t mutate_with_trailer(uint8_t *data, size_t size, size_t max_size, std::minstd_rand &rng, trailer_view v) {
    uint32_t index = v.count ? (uint32_t)(rng() % v.count) : 0;
    uint8_t *field = nullptr;       // a 32-bit field made to lie
    uint8_t *kept_copy = nullptr;   // a record's copy made to differ from the record
    switch (rng() % 10) {
    case 0: {  // a field of the head
        static const int fields[] = {vexo::trailer_head_count, vexo::trailer_head_payload_length, vexo::trailer_head_header_crc,
                                     vexo::trailer_head_end_crc};
        field = data + v.start + fields[rng() % 4];
        break;
    }
    case 1:  // a field of an entry
        if (v.count) field = data + entry_at(v, index) + 4 * (rng() % (is_v1(v) ? 3 : 2));
        break;
    case 2: {  // a field of the record an entry points to
        size_t record = v.count ? record_at(data, v, index) : v.start + 1;
        if (record > v.start) break;
        if (rng() % 2) field = data + record + vexo::file_record_data_size;
        else LLVMFuzzerMutate(data + record, vexo::file_record_size, vexo::file_record_size);
        break;
    }
    case 3:  // the footer's length, outside the CRC
        vexo::put_u32(data + v.end - vexo::trailer_footer_size, lying_value(rng, (uint32_t)(v.end - v.start), v, size));
        return size;
    case 4:
        size = add_or_drop_entry(data, size, max_size, v, index, rng() % 2);
        if (!view_trailer(data, size, &v)) return size;
        break;
    case 5:  // the version, to none, either of ours, or a later one
        vexo::put_u16(data + v.start + vexo::trailer_head_version, (uint16_t)(rng() % 4));
        break;
    case 6:  // a record's name, size or method, in its copy or (version 1) in place
        if (v.count) kept_copy = mutate_record_copy(data, v, index, rng, size);
        break;
    case 7:
        size = other_version(data, size, max_size, v);
        if (!view_trailer(data, size, &v)) return size;
        break;
    case 8:
        return mutate_locator(data, size, max_size, rng, v);
    default:  // any bytes of the payload in front of the trailer
        if (v.start > v.payload) LLVMFuzzerMutate(data + v.payload, v.start - v.payload, v.start - v.payload);
        break;
    }
    if (field) vexo::put_u32(field, lying_value(rng, vexo::get_u32(field), v, size));
    // The CRC-32s are made to match, save the field just made to lie when it is one
    // of them and the copy made to differ: the lie is what the checks are to meet.
    uint8_t kept[vexo::file_record_size];
    if (field) memcpy(kept, field, 4);
    if (kept_copy) memcpy(kept, kept_copy, vexo::file_record_size);
    reseal_all(data, v, rng() % 2);
    if (field) memcpy(field, kept, 4);
    if (kept_copy) memcpy(kept_copy, kept, vexo::file_record_size);
    vexo::put_u32(data + v.check, vexo::crc32_add(0, data + v.start, (uint32_t)(v.check - v.start)));
    reseal_locator(data, size, v);
    return size;
}

}  // namespace fuzz

// libFuzzer's hook: a trailer-aware mutation three times in four where the input has
// a trailer, else libFuzzer's own.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size, unsigned int seed) {
    std::minstd_rand rng(seed);
    fuzz::trailer_view v;
    if (rng() % 4 != 0 && fuzz::view_trailer(data, size, &v)) return fuzz::mutate_with_trailer(data, size, max_size, rng, v);
    return LLVMFuzzerMutate(data, size, max_size);
}

#endif
