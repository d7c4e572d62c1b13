// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The installer file read through one buffer. The file comes from the disk in pieces
// of at most 16,384 bytes, one behind the other, and records, stored data and LZW
// blocks are all taken from the buffer, so that no byte of the payload is read twice.
//
// The position is the input's own (at + next): the handle stands wherever the last
// read left it, ahead of the position by what the buffer holds. Nothing moves the
// handle back to the end of an item: the decoder leaves the position on the byte
// after its block, where the next block or record begins.
#ifndef VEXO_PAYLOAD_INPUT_H
#define VEXO_PAYLOAD_INPUT_H

#include <stdint.h>

#include "payload/piece.h"
#include "payload/result.h"

namespace vexo {

enum {
    input_piece_max = piece_max,  // bytes read from the disk at a time, at most
    input_keep_max = 32,      // bytes not yet taken that a fill keeps in front of a whole piece
    input_buffer_size = input_piece_max + input_keep_max,
};

// The file's bytes from `at` on; two spare bytes behind them let the decoder take
// every code with one 4-byte load (a code that ends in the last byte held may begin
// in the one before it; what the spares hold is never used).
enum { input_spare = 2 };
extern uint8_t input_buffer[input_buffer_size + input_spare];

struct payload_input {
    int16_t handle;
    int32_t at;       // file offset of input_buffer[0]
    uint16_t filled;  // bytes of input_buffer that hold the file from `at` on
    uint16_t next;    // the position: input_buffer[next] is the next byte to take
    int32_t end;      // the file's length; the largest position when it is longer
    int32_t stop;     // where the pieces end: `end`, or the trailer's start once known
    // The payload's last bytes, those of the 4 KB block the trailer begins in, come
    // through the trailer's handle, which read that block for the check: a disk cache
    // (and DOSBox's host file) then gives it once. From `tail_at` on; -1: no such handle.
    int16_t tail_handle;
    int32_t tail_at;
    uint16_t tail_reads;  // reads through tail_handle so far: each moves it
    // A disk set's parts: the handle reads the current part, from `part_start` to
    // `part_end` (0 and INT32_MAX for an installer in one file), which lies at file
    // offset `part_base` less in its own file. At the part's end `next_part` (with `owner`) opens the next one
    // and moves these; when it cannot, the input has failed with `halted` as the reason.
    int32_t part_start;
    int32_t part_end;
    int32_t part_base;
    bool (*next_part)(void *owner);
    void *owner;
    payload_result halted;  // result_ok, or why reading stopped short of a failed read

    bool beyond;      // the file is longer than a signed 32-bit position reaches
    bool moved;       // the handle is not at at + filled: the next read seeks first
    bool failed;      // a read or a seek failed
};

// Starts reading `handle` at `position`, with nothing held; finds the file's end
// (in->failed when that seek failed).
void input_start(payload_input *in, int16_t handle, int32_t position);

// The same with the file's length as lseek to its end gave it (on another handle of
// the file, so that this one never moves back).
void input_start_measured(payload_input *in, int16_t handle, int32_t position, int32_t length);

// Makes sure that `wanted` bytes (a piece at most) from the position are held, reading
// the next piece behind those held when fewer are; returns the bytes held from the
// position, fewer than `wanted` only where the file ends or a read failed.
uint16_t input_fill(payload_input *in, uint16_t wanted);

// Moves the position to file offset `at`: within what the buffer holds, or else with
// nothing held, so that the next fill reads from there.
void input_seek(payload_input *in, int32_t at);

// The bytes held from the position on.
inline uint16_t input_held(const payload_input *in) { return (uint16_t)(in->filled - in->next); }

inline int32_t input_position(const payload_input *in) { return in->at + in->next; }

// Why fewer bytes came than an item needs: why the next part could not be had, a
// failed read, the limit of 32-bit positions, or else `damage` (the file ends inside
// the item).
payload_result input_shortfall(const payload_input *in, payload_result damage);

// Copies `count` bytes from file offset `at` into `to`: from the buffer when it holds
// them, else read where they lie. The position is kept; false when they cannot be read
// (in->failed set when a read or seek failed, as against a file that ends first).
bool input_read_at(payload_input *in, int32_t at, uint8_t *to, uint16_t count);

}  // namespace vexo

#endif
