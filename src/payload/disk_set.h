// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A disk set: one installer cut at disk boundaries, for a product bigger than a floppy.
//
// The whole installer as built (program, payload, trailer) is cut so that each disk
// holds one part of the payload: disk 1 the installer file itself (its program, the
// install header and the payload's first part, then a trailer for the whole set);
// each later disk one volume file named after the installer with the disk's number as
// its extension ("SETUP.002", "SETUP.003", ...), holding a volume header and the next
// part. The parts follow each other: a record, an LZW block or a file's data may go
// on from one disk to the next. Every offset of the trailer still counts from the
// payload's start as if the payload were in one piece.
//
// Disk 1 is marked as of the extended format (payload_magic_2_folders), so that a
// reader of the original format sees no payload in it, and its trailer is of
// version 3 (trailer_version_set), which a reader of version 2 does not use. That
// trailer is version 2's with a set section between the entries and the check:
//   disk count (16 bits), the set's identity (8 bytes), then for each disk from the
//   first the payload offset where its part ends (32 bits; the last disk's is the
//   payload's length).
// A version 3 trailer with a disk count of 1 is an installer in one file that uses
// what only this reader knows (a method); its payload is all there.
//
// A volume file, little-endian:
//   magic "VEXO-VOL" (8 bytes), the set's identity (8 bytes), the disk's number (16
//   bits, 2 for the first volume), the disk count (16 bits), the payload offset of the
//   part's first byte (32 bits), the part's length (32 bits), CRC-32 of the 28 bytes
//   before it; then the part's bytes, and nothing behind them.
//
// The identity is the CRC-32 of the installer as built, in one file, then the CRC-32
// of the set section's part ends: two sets of one product cut to different disk sizes
// do not share it.
#ifndef VEXO_PAYLOAD_DISK_SET_H
#define VEXO_PAYLOAD_DISK_SET_H

#include <stdint.h>

namespace vexo {

enum {
    disk_set_max = 99,  // disks in a set: a volume's extension holds its number in 3 digits
    set_identity_size = 8,
    // The set section's fields by offset.
    set_section_count = 0,
    set_section_identity = 2,
    set_section_part_ends = set_section_identity + set_identity_size,
    set_section_fixed_size = set_section_part_ends,  // then 4 bytes a disk
    set_part_end_size = 4,
    // A volume header's fields by offset.
    volume_magic_size = 8,
    volume_identity = 8,
    volume_number = volume_identity + set_identity_size,
    volume_count = volume_number + 2,
    volume_part_start = volume_count + 2,
    volume_part_length = volume_part_start + 4,
    volume_crc = volume_part_length + 4,
    volume_header_size = volume_crc + 4,
};

static_assert(volume_header_size == 32, "a volume header's 32 bytes");

// "VEXO-VOL".
extern const uint8_t volume_magic[volume_magic_size];

// The set section's size for `disks` disks.
inline uint32_t set_section_size(uint32_t disks) { return set_section_fixed_size + set_part_end_size * disks; }

// Disk `number`'s volume file beside the installer at `installer` ("A:\SETUP.EXE",
// "dist/SETUP.EXE"): its extension, or none, replaced by the number in 3 digits
// ("A:\SETUP.002"). `to` holds `size` bytes; false when the name does not fit.
bool volume_file_name(const char *installer, uint16_t number, char *to, uint16_t size);

// The volume header's 32 bytes for disk `number` of `count`, its part from payload
// offset `start`, `length` bytes long.
void volume_header_bytes(const uint8_t *identity, uint16_t number, uint16_t count, uint32_t start, uint32_t length,
                         uint8_t *to);

}  // namespace vexo

#endif
