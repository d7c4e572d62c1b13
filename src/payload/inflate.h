// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The deflate decoder: a file's data as one raw deflate stream (RFC 1951), whose
// distances reach back 32,768 bytes at most (payload.h). The stream is read from the
// input buffer, filled as it needs; the output goes through the transfer buffer, used
// as the circular window: each time it is full it is written out and stays as the
// history the next matches copy from.
//
// The Huffman tables take the heap block the LZW decoder takes for its string table
// (a file is coded by one method), so the installer needs no more memory for them.
#ifndef VEXO_PAYLOAD_INFLATE_H
#define VEXO_PAYLOAD_INFLATE_H

#include <stdint.h>

#include "payload/input.h"
#include "payload/result.h"

namespace vexo {

// Decodes the deflate stream of a file of `size` bytes from `in` to `output`; `crc` as
// for copy_stored. On success the stream has ended with its final block exactly at
// `size` bytes, and the position stands on the byte after the stream's last. Damage:
// result_truncated (the stream, or its data, ends before the file does),
// result_bad_code (a code its tables do not define), result_overrun (more bytes than
// `size`), result_bad_block, result_stored_length, result_bad_lengths,
// result_far_distance.
payload_result copy_deflated(payload_input *in, int16_t output, int32_t size, uint32_t *crc = 0);

// Bytes of the heap block the decoder takes for its tables.
uint16_t inflate_space_bytes();

}  // namespace vexo

#endif
