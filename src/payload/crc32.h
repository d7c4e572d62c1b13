// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The CRC-32 of zip and gzip (ISO-HDLC: reflected polynomial 0xEDB88320, register and
// result inverted), over data that may come in pieces.
#ifndef VEXO_PAYLOAD_CRC32_H
#define VEXO_PAYLOAD_CRC32_H

#include <stdint.h>

namespace vexo {

// The reflected generator polynomial (ISO-HDLC).
enum : uint32_t { crc32_polynomial = 0xEDB88320u };

// The CRC-32 of a first piece is crc32_add(0, ...); each further piece continues
// from the result so far. The CRC-32 of "123456789" is CBF43926.
uint32_t crc32_add(uint32_t crc, const uint8_t *data, uint32_t count);

// Gives back what the CRC-32 keeps outside the data segment (DOS's tables: it then
// goes a byte at a time), for memory that is needed more; nothing on the host.
void crc32_give_back(void);

}  // namespace vexo

#endif
