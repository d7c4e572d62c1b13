// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A file's deflate stream coded in pieces on worker threads. Each piece of 64 KB is
// coded by itself, with the 32 KB of the file before it as zlib's preset dictionary,
// and ends on a whole byte with an empty stored block (zlib's sync flush); the file's
// last piece ends the stream. Pieces come back in the order they were given, and the
// stream does not depend on the number of threads.
#ifndef MKINSTALL_DEFLATE_PIECES_H
#define MKINSTALL_DEFLATE_PIECES_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "ordered_ring.h"

namespace mkinstall {

// How zlib searches (its deflateTune values) at level 9, memory level 9.
struct deflate_search {
    int good, lazy, nice, chain;
};

class deflate_pieces {
public:
    enum : uint32_t { piece_max = 1u << 16, window = 1u << 15 };
    struct piece {
        uint8_t before[window];  // the file's bytes before the piece, the last `before_size`
        uint32_t before_size = 0;
        uint8_t data[piece_max];
        uint32_t size = 0;
        bool last = false;      // the file's last piece: the stream ends with it
        bool failed = false;    // zlib refused it (no memory)
        std::vector<uint8_t> coded;
    };

    // Codes on `threads` threads (at least one), beside the caller's.
    deflate_pieces(deflate_search search, unsigned threads);
    ~deflate_pieces();

    // A piece to fill and submit, or null while every piece is in flight (take one
    // first).
    piece *free_piece();
    // Hands the piece from free_piece() over for coding.
    void submit();
    // The oldest piece in flight, once coded (waiting for it); null when none is. It
    // stays the caller's until the next free_piece() or take().
    piece *take();

private:
    struct thread_coder;  // a zlib stream of each thread's own
    ordered_ring<piece, thread_coder> ring_;
};

}  // namespace mkinstall

#endif
