// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The pieces' ring, filled and emptied in order by the caller, coded in between by
// the workers, each with a zlib stream of its own.
#include "deflate_pieces.h"

#include <string.h>

#include <algorithm>

#include <zlib.h>

namespace mkinstall {

namespace {


// Codes one piece with `z` (set up for raw deflate): false when zlib fails.
bool code_piece(z_stream *z, deflate_search search, deflate_pieces::piece *p) {
    // A reset takes the level's own search back: the tuning goes on after it.
    if (deflateReset(z) != Z_OK || deflateTune(z, search.good, search.lazy, search.nice, search.chain) != Z_OK)
        return false;
    if (p->before_size && deflateSetDictionary(z, p->before, p->before_size) != Z_OK) return false;
    z->next_in = p->data;
    z->avail_in = p->size;
    p->coded.resize(deflateBound(z, p->size) + 16);
    size_t made = 0;
    for (;;) {
        z->next_out = p->coded.data() + made;
        z->avail_out = (uInt)(p->coded.size() - made);
        int status = deflate(z, p->last ? Z_FINISH : Z_SYNC_FLUSH);
        made = p->coded.size() - z->avail_out;
        if (status == Z_STREAM_ERROR) return false;
        if (z->avail_out != 0 && (!p->last || status == Z_STREAM_END)) break;
        p->coded.resize(p->coded.size() * 2);
    }
    p->coded.resize(made);
    return true;
}

}  // namespace

deflate_pieces::deflate_pieces(deflate_search search, unsigned threads) : search_(search) {
    threads = std::max(1u, threads);
    size_t places = threads + 1;  // one for each thread to code, one being filled
    for (size_t i = 0; i < places; ++i) ring_.emplace_back(new piece());
    finished_.assign(places, 0);
    for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { work(); });
}

deflate_pieces::~deflate_pieces() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread &t : workers_) t.join();
}

deflate_pieces::piece *deflate_pieces::free_piece() {
    return submitted_ - taken_ < ring_.size() ? ring_[submitted_ % ring_.size()].get() : nullptr;
}

void deflate_pieces::submit() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++submitted_;
    }
    work_ready_.notify_one();
}

deflate_pieces::piece *deflate_pieces::take() {
    if (taken_ == submitted_) return nullptr;
    size_t place = taken_ % ring_.size();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        piece_done_.wait(lock, [&] { return finished_[place] == taken_ + 1; });
    }
    ++taken_;
    return ring_[place].get();
}

// A worker: takes the next piece submitted, codes it, says so; until the ring ends.
void deflate_pieces::work() {
    z_stream z;
    memset(&z, 0, sizeof z);
    bool ready = deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [&] { return stopping_ || started_ < submitted_; });
        if (stopping_) break;
        uint64_t number = started_++;
        piece *p = ring_[number % ring_.size()].get();
        lock.unlock();
        p->failed = !ready || !code_piece(&z, search_, p);
        lock.lock();
        finished_[number % ring_.size()] = number + 1;
        piece_done_.notify_one();  // only the caller waits for pieces
    }
    if (ready) deflateEnd(&z);
}

}  // namespace mkinstall
