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

// Bytes of the work space that lzw_decode_held takes: the string table.
uint16_t lzw_table_bytes();

// Decodes a block held whole in memory, coded[0..*length), with input_spare bytes more
// behind them that a 4-byte load may read, into out[0..count), using `table` (lzw_table_bytes,
// suitably aligned); nothing else is touched, so blocks may be decoded side by side.
// Returns as lzw_decode_block does (result_truncated where the codes run past
// *length), and sets *length to the bytes the block took.
int32_t lzw_decode_held(uint8_t *coded, uint16_t *length, uint8_t *out, uint16_t count, void *table);

}  // namespace vexo

#endif
