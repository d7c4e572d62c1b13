// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The installer file's bytes, read piece after piece into the one input buffer.
#include "payload/input.h"

#include "platform/dos.h"

namespace vexo {

uint8_t input_buffer[input_buffer_size + input_spare];

void input_start(payload_input *in, int16_t handle, int32_t position) {
    input_start_measured(in, handle, position, lseek(handle, 0, seek_end));
}

void input_start_measured(payload_input *in, int16_t handle, int32_t position, int32_t length) {
    in->handle = handle;
    in->at = position;
    in->filled = 0;
    in->next = 0;
    // A file too long for a 32-bit position (a negative length other than -1, the
    // failure) is read up to the largest position.
    in->failed = length == -1;
    in->beyond = length < -1;
    in->end = length < 0 ? INT32_MAX : length;
    in->stop = in->end;
    in->tail_handle = -1;
    in->tail_at = INT32_MAX;
    in->tail_reads = 0;
    in->part_start = 0;
    in->part_end = INT32_MAX;
    in->part_base = 0;
    in->next_part = 0;
    in->owner = 0;
    in->halted = result_ok;
    in->moved = true;
}

// At the current part's end: the next part, opened by the input's owner. The tail
// read through another handle was the first part's.
bool next_part(payload_input *in) {
    if (!in->next_part || !in->next_part(in->owner)) {
        in->failed = true;
        return false;
    }
    in->tail_at = INT32_MAX;
    in->moved = true;
    return true;
}

uint16_t input_fill(payload_input *in, uint16_t wanted) {
    uint16_t held = input_held(in);
    if (held >= wanted) return held;
    // The bytes not yet taken move to the front, and the next piece goes behind them.
    for (uint16_t i = 0; i < held; ++i) input_buffer[i] = input_buffer[in->next + i];
    in->at += in->next;
    in->next = 0;
    in->filled = held;
    int32_t from = in->at + held;
    if (in->failed || from >= in->stop) return held;
    while (from >= in->part_end)
        if (!next_part(in)) return held;
    int32_t left = (in->stop < in->part_end ? in->stop : in->part_end) - from;
    // The tail through its own handle, which stands anywhere: a piece in front of it
    // ends where it begins.
    bool tail = from >= in->tail_at;
    if (!tail && in->tail_at - from < left) left = in->tail_at - from;
    // A whole piece behind the few bytes kept; behind more (an item bigger than what
    // is kept, asked for at a piece's end) what room is left.
    uint16_t room = (uint16_t)(input_buffer_size - held);
    uint16_t most = room < input_piece_max ? room : (uint16_t)input_piece_max;
    uint16_t ask = left < most ? (uint16_t)left : most;
    int16_t handle = tail ? in->tail_handle : in->handle;
    int32_t place = from - in->part_base;
    if ((tail || in->moved) && lseek(handle, place, seek_start) != place) {
        in->failed = true;
        return held;
    }
    if (!tail) in->moved = false;
    if (tail) ++in->tail_reads;
    int16_t got = _read(handle, input_buffer + held, ask);
    if (got < 0) {
        in->failed = true;
        return held;
    }
    in->filled = (uint16_t)(held + got);
    // A file that ends sooner than it did when it was measured ends here.
    if ((uint16_t)got < ask) in->end = in->stop = in->at + in->filled;
    return in->filled;
}

void input_seek(payload_input *in, int32_t at) {
    if (at >= in->at && at <= in->at + (int32_t)in->filled) {
        in->next = (uint16_t)(at - in->at);
        return;
    }
    in->at = at;
    in->filled = in->next = 0;
    in->moved = true;
}

payload_result input_shortfall(const payload_input *in, payload_result damage) {
    if (in->halted != result_ok) return in->halted;
    if (in->failed) return result_read_failed;
    if (in->beyond && in->at + in->filled >= in->stop) return result_out_of_reach;
    return damage;
}

bool input_read_at(payload_input *in, int32_t at, uint8_t *to, uint16_t count) {
    if (at >= in->at && at - in->at <= (int32_t)in->filled - (int32_t)count) {
        const uint8_t *from = input_buffer + (at - in->at);
        for (uint16_t i = 0; i < count; ++i) to[i] = from[i];
        return true;
    }
    in->moved = true;
    // Only the current part is at hand.
    if (at < 0 || in->failed || at < in->part_start || at > in->part_end - (int32_t)count) return false;
    int16_t got = read_at(in->handle, at - in->part_base, to, count);
    if (got < 0) in->failed = true;
    return got == (int16_t)count;
}

}  // namespace vexo
