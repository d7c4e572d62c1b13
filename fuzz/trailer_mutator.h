// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A libFuzzer custom mutator for whole installer files that carry an integrity
// trailer. Random byte changes break the trailer's own CRC-32 (or a record's) and so
// never get past it; these mutations change the trailer's fields, the records it
// points to, or any byte, and then make the CRC-32s match again, so that the checks
// behind the CRCs meet lying counts, offsets, lengths and sizes. An input without a
// trailer is mutated as libFuzzer would.
#ifndef VEXO_FUZZ_TRAILER_MUTATOR_H
#define VEXO_FUZZ_TRAILER_MUTATOR_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <random>

#include "payload/crc32.h"
#include "payload/payload.h"
#include "payload/trailer.h"
#include "platform/little_endian.h"
#include "platform/mz.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

namespace fuzz {

// Where the payload and its trailer lie in an input, by offset.
struct trailer_view {
    size_t payload;  // the install header's first byte
    size_t start;    // the trailer's first byte
    size_t check;    // its check: the CRC-32 of the bytes from start to here
    uint32_t count;  // entries that lie whole inside the trailer
    size_t entry;    // bytes of an entry, by the trailer's version
};

// Finds the trailer as the reader does, from the footer at the end; false when there
// is none that fits the input.
inline bool view_trailer(const uint8_t *data, size_t size, trailer_view *v) {
    if (size < vexo::mz_header_size + vexo::trailer_fixed_size) return false;
    v->payload = vexo::mz_relocations_end(data);
    if (v->payload > size) return false;
    uint32_t length = vexo::get_u32(data + size - vexo::trailer_footer_size);
    if (memcmp(data + size - vexo::trailer_magic_size, vexo::trailer_magic, vexo::trailer_magic_size) != 0 ||
        length < vexo::trailer_fixed_size || length > size - v->payload)
        return false;
    v->start = size - length;
    v->check = size - vexo::trailer_footer_size - vexo::trailer_check_size;
    uint16_t version = vexo::get_u16(data + v->start + vexo::trailer_head_version);
    v->entry = version == vexo::trailer_version_records ? vexo::trailer_v1_entry_size : vexo::trailer_v2_entry_size;
    v->count = (uint32_t)((v->check - v->start - vexo::trailer_head_size) / v->entry);
    return true;
}

inline size_t entry_at(const trailer_view &v, uint32_t index) {
    return v.start + vexo::trailer_head_size + (size_t)index * v.entry;
}

// The CRC-32 of `count` bytes at `at`, or `otherwise` when they do not lie inside.
inline uint32_t crc_if_inside(const uint8_t *data, size_t size, size_t at, size_t count, uint32_t otherwise) {
    return at <= size && count <= size - at ? vexo::crc32_add(0, data + at, (uint32_t)count) : otherwise;
}

// Makes the CRC-32s the trailer holds match the bytes where they point: the
// header's, the terminating record's and each record's, with `contents` each stored
// file's content's too (else content changed by a mutation is for the check of the
// content to find), then the trailer's own check.
inline void reseal_all(uint8_t *data, const trailer_view &v, bool contents) {
    uint8_t *head = data + v.start;
    uint32_t header_crc = vexo::get_u32(head + vexo::trailer_head_header_crc);
    vexo::put_u32(head + vexo::trailer_head_header_crc, crc_if_inside(data, v.start, v.payload, vexo::install_header_size, header_crc));
    if (v.start >= v.payload + vexo::file_record_size)
        vexo::put_u32(head + vexo::trailer_head_end_crc,
                      vexo::crc32_add(0, data + v.start - vexo::file_record_size, vexo::file_record_size));
    bool v1 = v.entry == vexo::trailer_v1_entry_size;
    size_t data_crc_field = v1 ? vexo::trailer_v1_data_crc : vexo::trailer_v2_data_crc;
    for (uint32_t i = 0; i < v.count; ++i) {
        uint8_t *entry = data + entry_at(v, i);
        size_t record = v.payload + vexo::get_u32(entry + vexo::trailer_v2_record_offset);
        bool inside = record <= v.start && vexo::file_record_size <= v.start - record;
        if (v1) {
            uint32_t record_crc = vexo::get_u32(entry + vexo::trailer_v1_record_crc);
            vexo::put_u32(entry + vexo::trailer_v1_record_crc, crc_if_inside(data, v.start, record, vexo::file_record_size, record_crc));
        } else if (inside) {
            memcpy(entry + vexo::trailer_v2_record, data + record, vexo::file_record_size);  // the copy follows the record
        }
        if (!contents || !inside || data[record + vexo::file_record_compressed] != 0) continue;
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
        const uint32_t sizes[] = {(uint32_t)size, (uint32_t)(size - v.payload), (uint32_t)(v.start - v.payload), (uint32_t)v.start};
        return sizes[rng() % 4] + delta;
    }
    case 2: return now + delta;
    default: return (uint32_t)rng();
    }
}

// Puts one more entry behind entry `index` (a copy of it), or takes entry `index`
// away: the count and the length follow, so that they stay consistent. Returns the
// new size.
inline size_t add_or_drop_entry(uint8_t *data, size_t size, size_t max_size, const trailer_view &v, uint32_t index, bool add) {
    size_t at = entry_at(v, index);
    if (add) {
        if (size + v.entry > max_size) return size;
        memmove(data + at + v.entry, data + at, size - at);
        size += v.entry;
    } else {
        if (v.count == 0) return size;
        memmove(data + at, data + at + v.entry, size - at - v.entry);
        size -= v.entry;
    }
    uint8_t *head = data + v.start;
    vexo::put_u32(head + vexo::trailer_head_count, vexo::get_u32(head + vexo::trailer_head_count) + (add ? 1u : -1u));
    vexo::put_u32(data + size - vexo::trailer_footer_size, (uint32_t)(size - v.start));
    return size;
}

// One mutation of an input with a trailer; returns the new size.
inline size_t mutate_with_trailer(uint8_t *data, size_t size, size_t max_size, std::minstd_rand &rng, trailer_view v) {
    uint32_t index = v.count ? (uint32_t)(rng() % v.count) : 0;
    uint8_t *field = nullptr;
    switch (rng() % 7) {
    case 0: {  // a field of the head
        static const int fields[] = {vexo::trailer_head_count, vexo::trailer_head_payload_length, vexo::trailer_head_header_crc,
                                     vexo::trailer_head_end_crc};
        field = data + v.start + fields[rng() % 4];
        break;
    }
    case 1:  // a field of an entry
        if (v.count) field = data + entry_at(v, index) + 4 * (rng() % (v.entry == vexo::trailer_v1_entry_size ? 3 : 2));
        break;
    case 2: {  // a field of the record an entry points to
        size_t record = v.count ? v.payload + vexo::get_u32(data + entry_at(v, index)) : v.start;
        if (record + vexo::file_record_size > v.start) break;
        if (rng() % 2) field = data + record + vexo::file_record_data_size;
        else LLVMFuzzerMutate(data + record, vexo::file_record_size, vexo::file_record_size);
        break;
    }
    case 3:  // the footer's length, outside the CRC
        vexo::put_u32(data + size - vexo::trailer_footer_size, lying_value(rng, (uint32_t)(size - v.start), v, size));
        return size;
    case 4: {
        size = add_or_drop_entry(data, size, max_size, v, index, rng() % 2);
        if (!view_trailer(data, size, &v)) return size;
        break;
    }
    case 5:  // the version, to a later one or none
        vexo::put_u16(data + v.start + vexo::trailer_head_version, (uint16_t)(rng() % 3));
        break;
    default:  // any bytes of the payload in front of the trailer
        if (v.start > v.payload) LLVMFuzzerMutate(data + v.payload, v.start - v.payload, v.start - v.payload);
        break;
    }
    if (field) vexo::put_u32(field, lying_value(rng, vexo::get_u32(field), v, size));
    // The CRC-32s are made to match, save the field just made to lie when it is one
    // of them: the lie is what the checks are to meet.
    uint8_t kept[4];
    if (field) memcpy(kept, field, 4);
    reseal_all(data, v, rng() % 2);
    if (field) memcpy(field, kept, 4);
    vexo::put_u32(data + v.check, vexo::crc32_add(0, data + v.start, (uint32_t)(v.check - v.start)));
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
