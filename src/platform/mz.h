// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The header of a DOS MZ program (.EXE): its fields by byte offset, each a
// little-endian 16-bit word, and the tests every reader of it makes.
//
// DOS loads the file's first `pages` x 512 bytes (fewer by the last page's unused
// bytes), less the header, as the program's image; the relocation table lies wherever
// the header says. The installer file's payload follows that table.
#ifndef VEXO_PLATFORM_MZ_H
#define VEXO_PLATFORM_MZ_H

#include <stdint.h>

#include "platform/little_endian.h"

namespace vexo {

enum {
    mz_signature = 0,          // "MZ"; DOS takes "ZM" as well
    mz_last_page_bytes = 2,    // bytes used in the last 512-byte page; 0 means all
    mz_pages = 4,              // 512-byte pages that DOS loads, header included
    mz_relocation_count = 6,   // entries of 4 bytes (offset, segment)
    mz_header_paragraphs = 8,  // size of the header, relocation table included as a rule
    mz_min_extra = 10,         // paragraphs the program needs beyond its image
    mz_max_extra = 12,         // paragraphs it would take beyond its image
    mz_ss = 14,                // initial SS, relative to the image's segment
    mz_sp = 16,
    mz_checksum = 18,
    mz_ip = 20,
    mz_cs = 22,                // initial CS, relative to the image's segment
    mz_relocation_table = 24,  // file offset of the relocation table
    mz_overlay = 26,
    mz_header_size = 28,       // the fixed fields; the smallest valid table offset
    mz_page_size = 512,
    mz_relocation_size = 4,
};

// Whether the header (at least 2 bytes) starts with the signature "MZ" or "ZM".
inline bool mz_signature_ok(const uint8_t *header) {
    return (header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M');
}

// File offset just past the relocation table: where an installer's payload starts.
inline uint32_t mz_relocations_end(const uint8_t *header) {
    return (uint32_t)get_u16(header + mz_relocation_count) * mz_relocation_size +
           get_u16(header + mz_relocation_table);
}

}  // namespace vexo

#endif
