// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The coding pipeline: LZW blocks in an ordered ring, each thread that codes with a
// parser of its own.
#include "lzw_pipeline.h"

#include <sched.h>
#include <string.h>

#include <algorithm>
#include <thread>

namespace mkinstall {

namespace {

// Blocks in flight for each thread: enough that a slow block does not stall the others
// while the caller writes, few enough to stay small (about 39 KB a block).
const unsigned blocks_per_thread = 4;

}  // namespace

unsigned coding_threads(unsigned asked) {
    if (asked) return asked;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return (unsigned)CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

// How one thread codes blocks: with a parser of its own.
struct lzw_pipeline::thread_coder {
    explicit thread_coder(lzw_effort effort) : effort(effort) {}
    void operator()(block *b) {
        b->coded_size = b->code ? coder.code(b->data, b->size, b->greedy ? lzw_effort::greedy : effort, b->coded) : 0;
    }

    lzw_effort effort;
    lzw_block_coder coder;
};

// With one thread the caller codes each block itself: no worker to hand it to.
lzw_pipeline::lzw_pipeline(lzw_effort effort, unsigned threads)
    : ring_(std::max(2u, coding_threads(threads) * blocks_per_thread),
            coding_threads(threads) == 1 ? 0 : coding_threads(threads), effort) {}

lzw_pipeline::~lzw_pipeline() = default;

lzw_pipeline::block *lzw_pipeline::free_block() { return ring_.free_job(); }

void lzw_pipeline::submit() { ring_.submit(); }

lzw_pipeline::block *lzw_pipeline::take() { return ring_.take(); }

void lzw_encode_parsed(const uint8_t *data, size_t size, lzw_effort effort, std::vector<uint8_t> *out,
                       unsigned threads) {
    size_t blocks = (size + vexo::lzw_block_max - 1) / vexo::lzw_block_max;
    lzw_pipeline pipeline(effort, (unsigned)std::min<size_t>(coding_threads(threads), std::max<size_t>(blocks, 1)));
    auto append = [&](const lzw_pipeline::block *b) { out->insert(out->end(), b->coded, b->coded + b->coded_size); };
    for (size_t start = 0; start < size; start += vexo::lzw_block_max) {
        lzw_pipeline::block *b;
        while (!(b = pipeline.free_block())) append(pipeline.take());
        b->size = (uint32_t)std::min<size_t>(vexo::lzw_block_max, size - start);
        memcpy(b->data, data + start, b->size);
        pipeline.submit();
    }
    while (const lzw_pipeline::block *b = pipeline.take()) append(b);
}

}  // namespace mkinstall
