// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Blocks coded on worker threads and handed back in the order they were given. A
// fixed number of blocks is in flight, so what a build holds does not grow with its
// input, and the next blocks (of the same file or the next) are coded while the
// caller writes the earlier ones.
#ifndef MKINSTALL_LZW_PIPELINE_H
#define MKINSTALL_LZW_PIPELINE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "lzw_parse.h"
#include "ordered_ring.h"
#include "payload/lzw_format.h"

namespace mkinstall {

// The threads that code: `asked`, or for 0 one per processor this process may run on.
unsigned coding_threads(unsigned asked);

class lzw_pipeline {
public:
    struct block {
        uint8_t data[vexo::lzw_block_max];
        uint32_t size = 0;     // bytes of data
        bool code = true;      // false: passed through uncoded
        bool greedy = false;   // coded by the plain longest match whatever the pipeline's effort
        size_t coded_size = 0;
        uint8_t coded[vexo::lzw_block_bytes_max];
    };

    // Codes on coding_threads(threads) threads; with one, each block is coded as it is
    // submitted, on the caller's thread.
    lzw_pipeline(lzw_effort effort, unsigned threads);
    ~lzw_pipeline();

    // A block to fill and submit, or null while every block is in flight (take one
    // first). It may be the block take() returned last: that one is done with.
    block *free_block();
    // Hands the block from free_block() over for coding.
    void submit();
    // The oldest block in flight, once coded (waiting for it); null when none is.
    // It stays the caller's until the next free_block() or take().
    block *take();

private:
    struct thread_coder;  // a parser of each thread's own
    ordered_ring<block, thread_coder> ring_;
};

// Appends the stream of data[0..size) (all its blocks) to `out`. Blocks are coded on
// up to `threads` threads (0: one per processor); the bytes do not depend on it.
void lzw_encode_parsed(const uint8_t *data, size_t size, lzw_effort effort, std::vector<uint8_t> *out,
                       unsigned threads = 0);

}  // namespace mkinstall

#endif
