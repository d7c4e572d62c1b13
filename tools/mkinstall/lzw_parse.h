// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The LZW coder of `mkinstall build`: the same stream as the greedy coder of
// lzw_encode.h, but each block's phrases chosen by a look-ahead parse so that the
// block takes fewer codes. Each block keeps whichever of greedy and the look-ahead
// parses is the smallest, so no block is ever larger than greedy's.
#ifndef MKINSTALL_LZW_PARSE_H
#define MKINSTALL_LZW_PARSE_H

#include <stddef.h>
#include <stdint.h>

#include <memory>

namespace mkinstall {

// How hard the coder tries: greedy alone (lzw_encode), the default, or more
// look-ahead runs per block for the last few tenths of a percent.
enum class lzw_effort { greedy, normal, best };

// One thread's coder of single blocks (the parser's state, about 230 KB, once a block takes
// the look-ahead).
class lzw_block_coder {
public:
    lzw_block_coder();
    ~lzw_block_coder();
    lzw_block_coder(const lzw_block_coder &) = delete;
    lzw_block_coder &operator=(const lzw_block_coder &) = delete;

    // Codes the block data[0..n) (1 to 16,384 bytes) into `out`, which has room for
    // lzw_block_bytes_max; returns its length.
    size_t code(const uint8_t *data, uint32_t n, lzw_effort effort, uint8_t *out);

private:
    struct parser_state;
    std::unique_ptr<parser_state> parse_;
};

}  // namespace mkinstall

#endif
