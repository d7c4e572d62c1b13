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

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mkinstall {

// How zlib searches (its deflateTune values) at level 9, memory level 8.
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

    deflate_pieces(deflate_search search, unsigned threads);
    ~deflate_pieces();
    deflate_pieces(const deflate_pieces &) = delete;
    deflate_pieces &operator=(const deflate_pieces &) = delete;

    // A piece to fill and submit, or null while every piece is in flight (take one
    // first).
    piece *free_piece();
    // Hands the piece from free_piece() over for coding.
    void submit();
    // The oldest piece in flight, once coded (waiting for it); null when none is. It
    // stays the caller's until the next free_piece() or take().
    piece *take();

private:
    void work();

    deflate_search search_;
    std::vector<std::unique_ptr<piece>> ring_;
    std::vector<uint64_t> finished_;  // for each place of the ring: 1 + the number of the piece last coded there
    uint64_t submitted_ = 0, started_ = 0, taken_ = 0;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable work_ready_, piece_done_;
    std::vector<std::thread> workers_;
};

}  // namespace mkinstall

#endif
