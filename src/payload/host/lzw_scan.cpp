// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The length-only pass over an LZW block. It follows the decoder (payload/lzw_decode.cpp)
// code for code: the same definitions, widths and segments, the same checks in the
// same order, but a table entry holds only its string's length, and a code's work is
// a load, a store and an addition.
#include "payload/host/lzw_scan.h"

#include <string.h>

#include "payload/result.h"

namespace vexo {

namespace {

struct scan_state {
    uint16_t lengths[lzw_table_entries];  // code c's string length, for c <= next_free
    uint32_t next_free, width, mask;      // as the decoder's
    bool has_previous;
    uint32_t previous_length;             // the previous code's string length
    uint32_t produced, count;             // decoded bytes so far, and the block's
    uint32_t position;                    // bit of input_buffer where the next code begins
    uint32_t checked_below;               // below this byte every code lies whole in the buffer
    uint32_t available;                   // bytes of input_buffer that hold the file
    uint32_t copied;                      // bytes of the block copied to `coded`
    uint32_t from;                        // first byte of input_buffer not yet copied
};

void start_segment(scan_state *s) {
    lzw_start_segment(s);
    s->has_previous = false;
}

void set_checked_below(scan_state *s, uint32_t available) {
    s->available = available;
    s->checked_below = available > lzw_code_bytes_max - 1 ? available - (lzw_code_bytes_max - 1) : 0;
}

// The code at the position, moving past it.
inline uint32_t take_code(scan_state *s) {
    uint32_t four;
    memcpy(&four, input_buffer + (s->position >> 3), 4);
    uint32_t code = (four >> (s->position & 7)) & s->mask;
    s->position += s->width;
    return code;
}

// Copies the block's bytes from `from` up to `end` to coded.
inline void copy_out(scan_state *s, uint8_t *coded, uint32_t end) {
    memcpy(coded + s->copied, input_buffer + s->from, end - s->from);
    s->copied += end - s->from;
    s->from = end;
}

// As the decoder's check_input: the next piece behind the bytes not yet taken (the
// block's bytes so far copied out first), and a stream that ends inside the code found.
int32_t check_input(scan_state *s, payload_input *in, uint8_t *coded) {
    uint32_t index = s->position >> 3;
    copy_out(s, coded, index);
    in->next = (uint16_t)index;
    input_fill(in, lzw_code_bytes_max);
    s->position = (uint32_t)in->next * 8u + (s->position & 7);
    s->from = in->next;
    set_checked_below(s, in->filled);
    if ((s->position + s->width - 1u) / 8u >= in->filled) return input_shortfall(in, result_truncated);
    return 0;
}

// One code with every check, as the decoder's write_string and define_entry.
inline int32_t take_checked(scan_state *s) {
    uint32_t code = take_code(s);
    uint32_t length = 1;
    if (!s->has_previous) {
        if (code >= lzw_first_free_code) return result_bad_code;
        s->has_previous = true;
    } else {
        s->lengths[s->next_free] = (uint16_t)(s->previous_length + 1);
        if (code > s->next_free) return result_bad_code;
        length = s->lengths[code];
        if (length > s->count - s->produced) return result_overrun;
        if (lzw_step_code(s)) s->has_previous = false;
    }
    s->produced += length;
    s->previous_length = length;
    return 0;
}

// Codes that need none of the checks but their value's and their length's: as the
// decoder's run_length, without the cap on the room, which each code checks itself.
inline uint32_t run_length(const scan_state *s) {
    uint32_t index = s->position >> 3;
    if (!s->has_previous || index + 1u >= s->checked_below) return 0;
    uint32_t n = ((s->checked_below - index) * 8u - 8u) / s->width;
    uint32_t before_widening = s->mask - s->next_free - 1u;
    return n < before_widening ? n : before_widening;
}

// One code of a run: defines the next free code and takes the code's length; false,
// with nothing else changed, where the code is undefined or its string reaches the
// block's end (the one-by-one loop then takes it, and defines the entry alike).
inline bool run_step(uint16_t *lengths, uint32_t code, uint32_t *next_free, uint32_t *previous_length,
                     uint32_t *left) {
    lengths[*next_free] = (uint16_t)(*previous_length + 1);
    if (__builtin_expect(code > *next_free, 0)) return false;
    uint32_t length = lengths[code];
    if (__builtin_expect(length >= *left, 0)) return false;
    *left -= length;
    *previous_length = length;
    ++*next_free;
    return true;
}

// Takes up to n such codes; 0 when they are taken or the block's bytes are all
// accounted for, or the damage the first bad code shows (its checks are then made
// again, in full, by take_checked, which gives the same result). Four codes at a time
// come from one 8-byte load (7 + 4 * 12 bits at most) where eight bytes are held.
inline int32_t take_run(scan_state *s, uint32_t n, uint32_t available) {
    uint32_t position = s->position, next_free = s->next_free, previous_length = s->previous_length;
    uint32_t left = s->count - s->produced;  // bytes still to come, at least 1
    const uint32_t width = s->width, mask = s->mask;
    uint16_t *const lengths = s->lengths;
    const uint32_t run_end = next_free + n;
    const uint32_t last_eight = available >= 8 ? available - 8 : 0;
    while (run_end - next_free >= 4 && (position >> 3) <= last_eight && available >= 8) {
        uint64_t eight;
        memcpy(&eight, input_buffer + (position >> 3), 8);
        eight >>= position & 7;
        uint32_t c0 = (uint32_t)eight & mask, c1 = (uint32_t)(eight >> width) & mask;
        uint32_t c2 = (uint32_t)(eight >> 2 * width) & mask, c3 = (uint32_t)(eight >> 3 * width) & mask;
        if (!run_step(lengths, c0, &next_free, &previous_length, &left)) break;
        position += width;
        if (!run_step(lengths, c1, &next_free, &previous_length, &left)) break;
        position += width;
        if (!run_step(lengths, c2, &next_free, &previous_length, &left)) break;
        position += width;
        if (!run_step(lengths, c3, &next_free, &previous_length, &left)) break;
        position += width;
    }
    int32_t result = 0;
    for (; next_free != run_end; ++next_free) {
        uint32_t four;
        memcpy(&four, input_buffer + (position >> 3), 4);
        uint32_t code = (four >> (position & 7)) & mask;
        lengths[next_free] = (uint16_t)(previous_length + 1);
        if (code > next_free) {
            result = result_bad_code;
            break;
        }
        uint32_t length = lengths[code];
        if (length >= left) {
            if (length > left) {
                result = result_overrun;
                break;
            }
            left = 0;  // the block's last code
            position += width;
            previous_length = length;
            ++next_free;
            break;
        }
        left -= length;
        position += width;
        previous_length = length;
    }
    s->position = position;
    s->next_free = next_free;
    s->previous_length = previous_length;
    s->produced = s->count - left;
    return result;
}

}  // namespace

int32_t lzw_scan_block(payload_input *in, uint16_t count, uint8_t *coded) {
    if (count > lzw_block_max) return result_overrun;
    scan_state s;
    for (uint32_t c = 0; c < lzw_first_free_code; ++c) s.lengths[c] = 1;
    start_segment(&s);
    s.count = count;
    s.produced = 0;
    s.previous_length = 0;
    s.position = (uint32_t)in->next * 8u;
    s.copied = 0;
    s.from = in->next;
    set_checked_below(&s, in->filled);
    int32_t result = 0;
    while (s.produced < s.count) {
        uint32_t n = run_length(&s);
        // A bad code in a run is taken again with the full checks.
        if (n != 0 && take_run(&s, n, s.available) == 0) continue;
        if ((s.position >> 3) >= s.checked_below && (result = check_input(&s, in, coded)) != 0) break;
        if ((result = take_checked(&s)) != 0) break;
    }
    uint32_t end = (s.position + 7u) >> 3;
    in->next = (uint16_t)end;
    if (result != 0) return result;
    copy_out(&s, coded, end);
    return (int32_t)s.copied;
}

}  // namespace vexo
