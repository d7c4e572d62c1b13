// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The locator: 24 bytes in the MZ header of the program in front of the payload,
// written by mkinstall, that give the whole installer's length, where its trailer
// lies and the CRC-32 of the program part. With it the reader knows before anything
// is installed whether the file is whole, and that bytes behind its end (a download
// tool's, a signature) are not its own.
//
// It lies at file offset 32, between the header's 28 bytes of fixed fields (and the
// 4 bytes where the bare program's empty relocation table sits) and the header's end:
// our own program's header is 64 bytes, and DOS reads none of these bytes once the
// relocation table has moved behind the load image, where mkinstall puts it. Nor does
// a reader of the older format, which takes two words of the MZ header and nothing
// else. Layout, little-endian:
//   magic "VEXO-LOC" (8 bytes), the installer's length (32 bits), the trailer's file
//   offset (32 bits), CRC-32 of the program part (every byte in front of the payload
//   except the locator's own 24), CRC-32 of the 20 locator bytes before it.
// A header without the magic has no locator: an installer from an older builder, or
// one whose program in front was replaced, is read as before. The magic with a CRC
// that does not match is damage.
#ifndef VEXO_PAYLOAD_LOCATOR_H
#define VEXO_PAYLOAD_LOCATOR_H

#include <stdint.h>

namespace vexo {

enum {
    locator_at = 32,  // file offset of the locator
    locator_magic_size = 8,
    // Its fields by offset.
    locator_length = 8,
    locator_trailer = 12,
    locator_program_crc = 16,
    locator_crc = 20,
    locator_size = 24,
    locator_end = locator_at + locator_size,  // the MZ header holds at least this much
};

// "VEXO-LOC".
extern const uint8_t locator_magic[locator_magic_size];

// Behind the locator's place, the header's last 8 bytes: in our own program (as mzexe
// writes it) the mark "VEXO-INF", which tells mkinstall that the program reads deflate
// data. A program without it (another one, or an older one of ours) gets none.
enum { program_mark_at = locator_end, program_mark_size = 8 };
inline constexpr uint8_t program_mark[program_mark_size] = {'V', 'E', 'X', 'O', '-', 'I', 'N', 'F'};

struct payload_locator {
    int32_t length;        // of the whole installer, footer included
    int32_t trailer;       // file offset of the trailer's first byte
    uint32_t program_crc;  // of the bytes in front of the payload, the locator's left out
};

enum locator_state {
    locator_none,     // no locator's magic in its place: a file without one
    locator_sound,    // the magic and its CRC-32 right
    locator_damaged,  // the magic right, the CRC-32 not: no older builder wrote that
};

// What the file's first `count` bytes (`head`) hold of a locator inside their MZ
// header; its fields in *locator when it is sound.
locator_state parse_locator(const uint8_t *head, int32_t count, payload_locator *locator);

}  // namespace vexo

#endif
