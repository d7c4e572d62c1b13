// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Without threads every block is decoded in turn by copy_compressed.
#include "payload/blocks_alongside.h"

namespace vexo {

bool copy_compressed_alongside(payload_input *, int16_t, int32_t, uint32_t *, payload_result *) { return false; }

}  // namespace vexo
