// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The CRC-32 on the host: libdeflate's, the same CRC (polynomial 0xEDB88320, register
// and result inverted, continued from the CRC so far), folded with carry-less
// multiplication where the processor has it: about 4 times as fast here as zlib's,
// which a big file's extraction waited on for a fifth of its time. It takes the place
// of payload/crc32.cpp, whose tables the host has no use for.
#include <libdeflate.h>

#include "payload/crc32.h"

namespace vexo {

uint32_t crc32_add(uint32_t crc, const uint8_t *data, uint32_t count) {
    return count == 0 ? crc : libdeflate_crc32(crc, data, count);
}

void crc32_give_back(void) {}

}  // namespace vexo
