// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The locator read from the MZ header's bytes.
#include "payload/locator.h"

#include "payload/crc32.h"
#include "platform/little_endian.h"
#include "platform/mz.h"

namespace vexo {

const uint8_t locator_magic[locator_magic_size] = {'V', 'E', 'X', 'O', '-', 'L', 'O', 'C'};

locator_state parse_locator(const uint8_t *head, int32_t count, payload_locator *locator) {
    if (count < locator_end || get_u16(head + mz_header_paragraphs) * 16u < (uint32_t)locator_end)
        return locator_none;
    const uint8_t *l = head + locator_at;
    for (int i = 0; i < locator_magic_size; ++i)
        if (l[i] != locator_magic[i]) return locator_none;
    if (crc32_add(0, l, locator_crc) != get_u32(l + locator_crc)) return locator_damaged;
    locator->length = (int32_t)get_u32(l + locator_length);
    locator->trailer = (int32_t)get_u32(l + locator_trailer);
    locator->program_crc = get_u32(l + locator_program_crc);
    return locator_sound;
}

}  // namespace vexo
