// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Finding where an LZW block ends without decoding it: only each code's string length
// is followed, no byte is copied, so it runs several times as fast as the decoder.
// mkinstall's threads decode the blocks so found side by side (blocks_alongside.cpp).
#ifndef VEXO_PAYLOAD_HOST_LZW_SCAN_H
#define VEXO_PAYLOAD_HOST_LZW_SCAN_H

#include <stdint.h>

#include "payload/input.h"
#include "payload/lzw_format.h"

namespace vexo {

// Bytes lzw_scan_block may write to `coded`: a block's coded bytes at most, and the
// spare bytes that lzw_decode_held may load.
enum { lzw_scan_room = lzw_block_bytes_max + input_spare };

// Takes the block that starts at the input's position, of `count` decoded bytes, with
// every check lzw_decode_block makes, and copies its coded bytes to `coded`. Returns
// their number, with the position on the byte after the block; or the result that
// lzw_decode_block would give the block (the position then somewhere within it).
int32_t lzw_scan_block(payload_input *in, uint16_t count, uint8_t *coded);

}  // namespace vexo

#endif
