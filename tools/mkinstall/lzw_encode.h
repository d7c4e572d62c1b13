// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The LZW coder that produces the installer's compressed file data: each 16,384-byte
// block coded by itself, codes of 9 to 12 bits by their place in a segment of 3,840,
// packed lowest bit first, the block's last byte filled with zero bits.
#ifndef MKINSTALL_LZW_ENCODE_H
#define MKINSTALL_LZW_ENCODE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace mkinstall {

// Codes one block of 1 to 16,384 bytes into `out` (room for lzw_block_bytes_max);
// returns the end of its bytes.
uint8_t *lzw_encode_block(const uint8_t *data, size_t size, uint8_t *out);

// Appends the stream of data[0..size) (all its blocks) to `out`.
void lzw_encode(const uint8_t *data, size_t size, std::vector<uint8_t> *out);

}  // namespace mkinstall

#endif
