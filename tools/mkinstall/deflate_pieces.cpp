// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Deflate pieces in an ordered ring, each thread that codes with a zlib stream of
// its own.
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

// How one thread codes pieces: with a zlib stream of its own, for raw deflate.
struct deflate_pieces::thread_coder {
    explicit thread_coder(deflate_search search) : search(search) {
        memset(&z, 0, sizeof z);
        ready = deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~thread_coder() {
        if (ready) deflateEnd(&z);
    }
    thread_coder(const thread_coder &) = delete;
    thread_coder &operator=(const thread_coder &) = delete;
    void operator()(piece *p) { p->failed = !ready || !code_piece(&z, search, p); }

    deflate_search search;
    z_stream z;
    bool ready;  // zlib set the stream up
};

// One place for each thread to code, one being filled.
deflate_pieces::deflate_pieces(deflate_search search, unsigned threads)
    : ring_(std::max(1u, threads) + 1, std::max(1u, threads), search) {}

deflate_pieces::~deflate_pieces() = default;

deflate_pieces::piece *deflate_pieces::free_piece() { return ring_.free_job(); }

void deflate_pieces::submit() { ring_.submit(); }

deflate_pieces::piece *deflate_pieces::take() { return ring_.take(); }

}  // namespace mkinstall
