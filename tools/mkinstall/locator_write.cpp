// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The locator: the installer's length, its trailer's place and the program part's
// CRC-32, in bytes of the MZ header that no reader of the older format uses.
#include "locator_write.h"

#include <algorithm>

#include "payload/crc32.h"
#include "payload/locator.h"
#include "platform/mz.h"

namespace mkinstall {

namespace {

// Whether the header of the program part keeps the locator's bytes free.
bool has_place(const std::vector<uint8_t> &program) {
    if (program.size() < vexo::locator_end ||
        vexo::get_u16(program.data() + vexo::mz_header_paragraphs) * 16u < (uint32_t)vexo::locator_end)
        return false;
    const uint8_t *place = program.data() + vexo::locator_at;
    return std::all_of(place, place + vexo::locator_size, [](uint8_t b) { return b == 0; }) ||
           std::equal(vexo::locator_magic, vexo::locator_magic + vexo::locator_magic_size, place);
}

}  // namespace

std::vector<uint8_t> locator_bytes(const std::vector<uint8_t> &program, uint64_t length, uint64_t trailer_start) {
    if (!has_place(program)) return {};
    const uint8_t *data = program.data();
    uint32_t crc = vexo::crc32_add(0, data, vexo::locator_at);
    crc = vexo::crc32_add(crc, data + vexo::locator_end, (uint32_t)(program.size() - vexo::locator_end));
    std::vector<uint8_t> l(vexo::locator_size);
    std::copy(vexo::locator_magic, vexo::locator_magic + vexo::locator_magic_size, l.begin());
    vexo::put_u32(l.data() + vexo::locator_length, (uint32_t)length);
    vexo::put_u32(l.data() + vexo::locator_trailer, (uint32_t)trailer_start);
    vexo::put_u32(l.data() + vexo::locator_program_crc, crc);
    vexo::put_u32(l.data() + vexo::locator_crc, vexo::crc32_add(0, l.data(), vexo::locator_crc));
    return l;
}

}  // namespace mkinstall
