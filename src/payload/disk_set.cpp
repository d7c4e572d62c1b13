// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A disk set's volume names and headers, as the builder writes them and the reader
// checks them.
#include "payload/disk_set.h"

#include "payload/crc32.h"
#include "platform/little_endian.h"

namespace vexo {

const uint8_t volume_magic[volume_magic_size] = {'V', 'E', 'X', 'O', '-', 'V', 'O', 'L'};

bool volume_file_name(const char *installer, uint16_t number, char *to, uint16_t size) {
    if (number < 1 || number > 999) return false;
    // The extension begins at the last dot of the last component.
    uint16_t length = 0, dot = 0xFFFF;
    for (; installer[length]; ++length) {
        char c = installer[length];
        if (c == '\\' || c == '/' || c == ':') dot = 0xFFFF;
        if (c == '.') dot = length;
    }
    uint16_t keep = dot == 0xFFFF ? length : dot;
    if ((uint32_t)keep + 5 > size) return false;
    for (uint16_t i = 0; i < keep; ++i) to[i] = installer[i];
    to[keep] = '.';
    to[keep + 1] = (char)('0' + number / 100);
    to[keep + 2] = (char)('0' + number / 10 % 10);
    to[keep + 3] = (char)('0' + number % 10);
    to[keep + 4] = 0;
    return true;
}

void volume_header_bytes(const uint8_t *identity, uint16_t number, uint16_t count, uint32_t start, uint32_t length,
                         uint8_t *to) {
    for (int i = 0; i < volume_magic_size; ++i) to[i] = volume_magic[i];
    for (int i = 0; i < set_identity_size; ++i) to[volume_identity + i] = identity[i];
    put_u16(to + volume_number, number);
    put_u16(to + volume_count, count);
    put_u32(to + volume_part_start, start);
    put_u32(to + volume_part_length, length);
    put_u32(to + volume_crc, crc32_add(0, to, volume_crc));
}

}  // namespace vexo
