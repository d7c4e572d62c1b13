// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The integrity trailer: head, an entry per file, a disk set's section on a set's
// disk 1, its own CRC-32 and the footer.
#include "trailer_write.h"

#include <algorithm>

#include "payload/crc32.h"
#include "payload/trailer.h"
#include "platform/little_endian.h"

namespace mkinstall {

namespace {

// Appends a little-endian 32-bit field.
void append_u32(std::vector<uint8_t> *out, uint32_t v) {
    uint8_t field[4];
    vexo::put_u32(field, v);
    out->insert(out->end(), field, field + sizeof field);
}

// One file's entry, of `version`.
void append_entry(std::vector<uint8_t> *out, const trailer_file &f, uint16_t version) {
    uint8_t entry[vexo::trailer_entry_size_max];
    size_t size = vexo::trailer_v2_entry_size;
    if (version == vexo::trailer_version_records) {
        size = vexo::trailer_v1_entry_size;
        vexo::put_u32(entry + vexo::trailer_v1_record_offset, f.record_offset);
        vexo::put_u32(entry + vexo::trailer_v1_record_crc, vexo::crc32_add(0, f.record.data(), vexo::file_record_size));
        vexo::put_u32(entry + vexo::trailer_v1_data_crc, f.data_crc);
    } else {
        vexo::put_u32(entry + vexo::trailer_v2_record_offset, f.record_offset);
        vexo::put_u32(entry + vexo::trailer_v2_data_crc, f.data_crc);
        std::copy(f.record.begin(), f.record.end(), entry + vexo::trailer_v2_record);
    }
    out->insert(out->end(), entry, entry + size);
}

// The part ends, 4 bytes each: as the set section holds them and the identity covers them.
void append_part_ends(std::vector<uint8_t> *out, const std::vector<uint32_t> &ends) {
    for (uint32_t end : ends) append_u32(out, end);
}

// The set section: the disk count, the identity, the part ends.
void append_set(std::vector<uint8_t> *out, const set_section &set) {
    uint8_t count[2];
    vexo::put_u16(count, (uint16_t)set.part_ends.size());
    out->insert(out->end(), count, count + sizeof count);
    out->insert(out->end(), set.identity.begin(), set.identity.end());
    append_part_ends(out, set.part_ends);
}

}  // namespace

size_t trailer_size(size_t files, size_t disks) {
    return vexo::trailer_fixed_size + (size_t)vexo::trailer_v2_entry_size * files +
           (disks ? vexo::set_section_size((uint32_t)disks) : 0);
}

std::vector<uint8_t> trailer_bytes(const trailer_facts &payload, const std::vector<trailer_file> &files,
                                   uint16_t version, const set_section *set) {
    if (set) version = vexo::trailer_version_set;
    std::vector<uint8_t> out;
    out.reserve(trailer_size(files.size(), set ? set->part_ends.size() : 0));
    uint8_t head[vexo::trailer_head_size];
    for (int i = 0; i < vexo::trailer_magic_size; ++i) head[i] = vexo::trailer_magic[i];
    vexo::put_u16(head + vexo::trailer_head_version, version);
    vexo::put_u32(head + vexo::trailer_head_count, (uint32_t)files.size());
    vexo::put_u32(head + vexo::trailer_head_payload_length, payload.payload_length);
    vexo::put_u32(head + vexo::trailer_head_header_crc, payload.header_crc);
    vexo::put_u32(head + vexo::trailer_head_end_crc, payload.end_crc);
    out.insert(out.end(), head, head + sizeof head);
    for (const trailer_file &f : files) append_entry(&out, f, version);
    if (set) append_set(&out, *set);
    append_u32(&out, vexo::crc32_add(0, out.data(), (uint32_t)out.size()));
    append_u32(&out, (uint32_t)(out.size() + vexo::trailer_footer_size));
    out.insert(out.end(), vexo::trailer_magic, vexo::trailer_magic + vexo::trailer_magic_size);
    return out;
}

std::array<uint8_t, vexo::set_identity_size> set_identity(uint32_t installer_crc, const std::vector<uint32_t> &part_ends) {
    std::vector<uint8_t> ends;
    append_part_ends(&ends, part_ends);
    std::array<uint8_t, vexo::set_identity_size> identity;
    vexo::put_u32(identity.data(), installer_crc);
    vexo::put_u32(identity.data() + 4, vexo::crc32_add(0, ends.data(), (uint32_t)ends.size()));
    return identity;
}

}  // namespace mkinstall
