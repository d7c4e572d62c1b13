// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A big compressed file's blocks decoded side by side, where the target has threads
// and its tool turns them on (mkinstall on the host); the installer itself decodes
// one block after the other.
#ifndef VEXO_PAYLOAD_BLOCKS_ALONGSIDE_H
#define VEXO_PAYLOAD_BLOCKS_ALONGSIDE_H

#include <stdint.h>

#include "payload/input.h"
#include "payload/result.h"

namespace vexo {

// Does what copy_compressed does, with the same result, the same bytes written and
// the same CRC, and returns true with the result in *result; or returns false, having
// read nothing, where blocks are not decoded side by side (always on DOS).
bool copy_compressed_alongside(payload_input *in, int16_t output, int32_t size, uint32_t *crc,
                               payload_result *result);

}  // namespace vexo

#endif
