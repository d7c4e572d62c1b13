// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The coding pipeline: a ring of blocks, filled and emptied in order by the caller,
// coded in between by the workers, each with a coder of its own.
#include "lzw_pipeline.h"

#include <sched.h>
#include <string.h>

#include <algorithm>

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

lzw_pipeline::lzw_pipeline(lzw_effort effort, unsigned threads) : effort_(effort) {
    threads = coding_threads(threads);
    size_t places = std::max(2u, threads * blocks_per_thread);
    for (size_t i = 0; i < places; ++i) ring_.emplace_back(new block());
    finished_.assign(places, 0);
    if (threads == 1) own_coder_.reset(new lzw_block_coder());
    else
        for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { work(); });
}

lzw_pipeline::~lzw_pipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread &t : workers_) t.join();
}

lzw_pipeline::block *lzw_pipeline::free_block() {
    return submitted_ - taken_ < ring_.size() ? ring_[submitted_ % ring_.size()].get() : nullptr;
}

void lzw_pipeline::submit() {
    block *b = ring_[submitted_ % ring_.size()].get();
    if (own_coder_) {
        code(b, own_coder_.get());
        finished_[submitted_ % ring_.size()] = submitted_ + 1;
        ++submitted_;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++submitted_;
    }
    work_ready_.notify_one();
}

lzw_pipeline::block *lzw_pipeline::take() {
    if (taken_ == submitted_) return nullptr;
    size_t place = taken_ % ring_.size();
    if (!own_coder_) {
        std::unique_lock<std::mutex> lock(mutex_);
        block_done_.wait(lock, [&] { return finished_[place] == taken_ + 1; });
    }
    ++taken_;
    return ring_[place].get();
}

// A worker: takes the next block submitted, codes it, says so; until the pipeline ends.
void lzw_pipeline::work() {
    lzw_block_coder coder;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [&] { return stopping_ || started_ < submitted_; });
        if (stopping_) return;
        uint64_t number = started_++;
        block *b = ring_[number % ring_.size()].get();
        lock.unlock();
        code(b, &coder);
        lock.lock();
        finished_[number % ring_.size()] = number + 1;
        block_done_.notify_one();  // only the caller waits for blocks
    }
}

void lzw_pipeline::code(block *b, lzw_block_coder *coder) {
    b->coded_size = b->code ? coder->code(b->data, b->size, b->greedy ? lzw_effort::greedy : effort_, b->coded) : 0;
}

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
