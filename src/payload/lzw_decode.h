// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Decoder of one block of the payload's LZW stream (the format: lzw_format.h). Where
// a block ends is found only by decoding it; the decoder leaves the input's position
// on the byte after the block.
#ifndef VEXO_PAYLOAD_LZW_DECODE_H
#define VEXO_PAYLOAD_LZW_DECODE_H

#include <stdint.h>

#include "payload/input.h"
#include "payload/lzw_format.h"
#include "payload/result.h"

namespace vexo {

// Decodes the block that starts at the input's position into out[0..count), count 0
// to 16,384. Returns count, or a negative payload_result: result_no_memory (nothing
// read, the position kept), result_read_failed, or the damage that gives the block up
// (result_bad_code, result_overrun, result_truncated), after which the output holds
// nothing to rely on. After a count the position stands on the first byte after the
// block.
int32_t lzw_decode_block(payload_input *in, uint8_t *out, uint16_t count);

}  // namespace vexo

#endif
