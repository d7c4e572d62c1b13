// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Writing the integrity trailer behind an installer's terminating record (its layout
// is in payload/trailer.h, which the installer reads it with), and a disk set's
// section of it (payload/disk_set.h).
#ifndef MKINSTALL_TRAILER_WRITE_H
#define MKINSTALL_TRAILER_WRITE_H

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <vector>

#include "payload/disk_set.h"
#include "payload/payload.h"
#include "payload/trailer.h"

namespace mkinstall {

// One file as the trailer records it.
struct trailer_file {
    uint32_t record_offset;  // of its file_record, from the payload's start
    std::array<uint8_t, vexo::file_record_size> record;  // its file_record as written
    uint32_t data_crc;       // CRC-32 of its installed content
};

// What the trailer says of the payload as a whole.
struct trailer_facts {
    uint32_t payload_length;  // from the install header's first byte through the terminating record
    uint32_t header_crc;      // CRC-32 of the install header
    uint32_t end_crc;         // CRC-32 of the terminating record
};

// A disk set's section of disk 1's trailer.
struct set_section {
    std::array<uint8_t, vexo::set_identity_size> identity;
    std::vector<uint32_t> part_ends;  // for each disk from the first, the payload offset its part ends at
};

// The bytes of the trailer that mkinstall writes for `files` files; with `disks`, that
// of a set's disk 1 (version 3) for so many disks.
size_t trailer_size(size_t files, size_t disks = 0);

// The trailer's bytes, from the facts gathered while the payload was written: of the
// version the installer reads best, or of version 1 (the records' CRC-32s in place of
// their copies), as earlier builders wrote it; with `set`, of version 3, holding it.
std::vector<uint8_t> trailer_bytes(const trailer_facts &payload, const std::vector<trailer_file> &files,
                                   uint16_t version = vexo::trailer_version, const set_section *set = nullptr);

// The set's identity: the CRC-32 of the installer in one file (`installer_crc`), then
// that of the part ends as the set section holds them.
std::array<uint8_t, vexo::set_identity_size> set_identity(uint32_t installer_crc, const std::vector<uint32_t> &part_ends);

}  // namespace mkinstall

#endif
