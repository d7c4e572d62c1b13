// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The LZW block decoder: takes a block's codes from the input buffer, bringing the
// next piece of the file in whenever a code reaches the buffer's end, and writes each
// code's string into the output. It leaves the input's position on the byte after the
// block; the handle is never moved back.
//
// Every string of a block already stands whole in the output: a code's entry is the
// previous code's string plus the first byte of its own, and those lie side by side.
// So the table notes where each string starts (each back end lays it out its own
// way: payload/lzw_table.h), and a code's string runs from its entry's start to the
// first byte of the string noted after it.
//
// Every code is checked before it is used, so that damaged data never makes the
// decoder read or write outside the table, the input buffer or `count`. Most checks
// are made once for a run of codes: where the input and the width are known to
// suffice for all of them, the target's run kernel (payload/lzw_run.h) checks only
// each code's value and the room for its string.
#include "payload/lzw_decode.h"

#include "platform/dos.h"
#include "payload/lzw_run.h"
#include "payload/lzw_table.h"

namespace vexo {

namespace {

// Decoding state of one block.
struct lzw_state {
    // Dictionary: the current segment's strings, all standing in `out`. table[c], for
    // c from 256 to next_free + 1 at most, notes where the segment's (c - 256)-th
    // string starts; code c (256 to next_free) stands for the output from table[c]'s
    // start up to and including table[c + 1]'s.
    lzw_table_entry *table;
    uint16_t next_free;      // code the next definition gets, 256 to 4,094
    uint16_t width;          // bits of the next code, 9 to 12
    uint16_t mask;           // (1 << width) - 1: the code's bits, and the next free code
                             // at which the width grows (lzw_growth_point)
    uint16_t has_previous;   // 0 at a segment's start (no previous code), else 1; the
                             // previous code's string starts at table[next_free]

    // Input: the stream in `input`: the input buffer, filled from `in` as the codes
    // need it, or a whole block held in memory (no `in`).
    uint8_t *input;
    payload_input *in;
    uint16_t bit;            // bit of the current byte where the next code begins, 0 to 7
    uint16_t index;          // current byte in `input`
    uint16_t available;      // bytes of `input` that hold the stream
    uint16_t checked_below;  // below this index a code lies whole within the available
                             // bytes (it spans 3 bytes at most)

    // Output: the block's bytes, written in order.
    uint8_t *out;
    uint16_t count;          // bytes the block decodes to
    uint16_t produced;       // bytes written to `out` so far
};

// Sets how far codes may be taken without looking at the input's end.
void set_checked_below(lzw_state *s) {
    s->checked_below = s->available > lzw_code_bytes_max - 1 ? (uint16_t)(s->available - (lzw_code_bytes_max - 1)) : 0;
}

// Starts a segment, as at a block's start: only the single bytes are defined, the
// codes are 9 bits wide and the next code has no previous one.
inline void start_segment(lzw_state *s) {
    lzw_start_segment(s);
    s->has_previous = 0;
}

// Sets the state for a block that starts at input[index], with `available` bytes held.
void start_block(lzw_state *s, lzw_table_entry *table, uint8_t *out, uint16_t count, uint8_t *input,
                 uint16_t index, uint16_t available) {
    s->table = table;
    lzw_table_start(table);
    s->out = out;
    s->count = count;
    start_segment(s);
    s->input = input;
    s->bit = 0;
    s->index = index;
    s->available = available;
    s->produced = 0;
    set_checked_below(s);
}

// Makes sure that the next code can be taken: when it may reach past the bytes held,
// the next piece of the file comes in behind them (the two bytes at most that the code
// begins in move to the buffer's front), and a stream that ends inside the code is
// found. A block of at most 16,384 codes of 12 bits needs two such pieces at most.
// A block held in memory has nothing more to come.
int32_t check_input(lzw_state *s) {
    payload_input *in = s->in;
    if (in) {
        in->next = s->index;
        input_fill(in, lzw_code_bytes_max);
        s->index = in->next;
        s->available = in->filled;
        set_checked_below(s);
    }
    // The code's last bit lies (bit + width - 1) / 8 bytes after the current one.
    if ((uint32_t)s->index + ((s->bit + s->width - 1u) >> 3) >= s->available)
        return in ? input_shortfall(in, result_truncated) : result_truncated;
    return 0;
}

// Takes the next code from the input: its `width` bits from the bit offset on (the
// four bytes combined so that the compiler reads them with one load).
inline uint16_t next_code(lzw_state *s) {
    const uint8_t *at = s->input + s->index;
    uint32_t four = at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
    uint16_t code = (uint16_t)((four >> s->bit) & (uint32_t)s->mask);
    uint16_t sum = (uint16_t)(s->bit + s->width);
    s->index = (uint16_t)(s->index + (sum >> 3));
    s->bit = sum & 7;
    return code;
}

// Writes the string of `code` at the output's end, with every check, and notes where
// it starts; returns its length, or a damage result with nothing written beyond
// `count`. The caller has made sure that a byte is left in the block.
inline int32_t write_string(lzw_state *s, uint16_t code) {
    uint8_t *to = s->out + s->produced;
    // The previous code's string, if any, ends where this one starts.
    uint16_t previous_length =
        s->has_previous ? (uint16_t)(s->produced - lzw_string_start(s->table + s->next_free, s->out)) : 0;
    lzw_note_start(s->table + s->next_free + s->has_previous, s->out, s->produced, previous_length);
    if (code < lzw_first_free_code) {
        *to = (uint8_t)code;
        return 1;
    }
    // At a segment's start no code of 256 or more is defined yet. The code equal to
    // the next free code is the one the coder defined with the code before and used
    // at once: the previous string and its first byte, which the string just noted
    // as starting at `to` makes whole. No code beyond it can come.
    if (!s->has_previous || code > s->next_free) return result_bad_code;
    const lzw_table_entry *entry = s->table + code;
    const uint8_t *from = lzw_string_source(entry, code, s->out);
    uint16_t length = lzw_string_length(entry);
    if (length > s->count - s->produced) return result_overrun;
    // Front to back, byte by byte: the source's last byte may be to[0].
    for (uint16_t i = 0; i < length; ++i) to[i] = from[i];
    return length;
}

// Defines the next free code with the string just written, which completes the
// previous code's string and the first byte of this one; widens the codes and resets
// the table at a segment's end.
inline void define_entry(lzw_state *s) {
    if (!s->has_previous) {
        s->has_previous = 1;
        return;
    }
    // At a segment's end the string just written counts as no previous code.
    if (lzw_step_code(s)) s->has_previous = 0;
}

// How many of the next codes may be taken by the run kernel: each lies whole below
// checked_below, none of their definitions reaches the next width, and they are at
// most half the room left in the block (a kernel that checks only its strings keeps
// a byte for each single byte still to come). 0 where the next code needs the full
// checks: a segment's first code, a width's last, the input's or block's end.
inline uint16_t run_length(const lzw_state *s) {
    if (!s->has_previous || (uint32_t)s->index + 1u >= s->checked_below) return 0;
    // Code k begins at bit (bit + k * width) after index, 7 + k * width at most.
    uint32_t n = ((uint32_t)(s->checked_below - s->index) * 8u - 8u) / s->width;
    uint32_t before_widening = (uint32_t)(s->mask - s->next_free - 1u);  // mask > next_free
    if (n > before_widening) n = before_widening;
    uint32_t half_room = (uint32_t)(s->count - s->produced) / 2u;
    if (n > half_room) n = half_room;
    return (uint16_t)n;
}

// Takes up to `n` codes that run_length allows through the run kernel; returns the
// codes taken (0 where the first needs the full checks) or result_bad_code.
inline int32_t take_run(lzw_state *s, uint16_t n) {
    lzw_run run;
    run.input = s->input;
    run.position = (uint32_t)s->index * 8u + s->bit;  // bits from the buffer's start
    run.width = s->width;
    run.codes = n;
    run.out = s->out;
    run.to = s->out + s->produced;
    run.end = s->out + s->count;
    run.table = s->table;
    run.slot = s->table + s->next_free + 1;
    int32_t taken = lzw_take_run(&run);
    s->index = (uint16_t)(run.position >> 3);
    s->bit = (uint16_t)(run.position & 7);
    s->next_free = (uint16_t)(run.slot - s->table - 1);
    s->produced = (uint16_t)(run.to - s->out);
    return taken;
}

// Takes codes until `count` bytes are written or the data proves damaged; returns
// the count or the damage result.
int32_t decode_codes(lzw_state *state) {
    // A private copy that nothing else can reach, so the state stays in registers
    // while bytes are stored through `out`.
    lzw_state s = *state;
    int32_t result = 0;
    while (s.produced < s.count) {
        uint16_t run = run_length(&s);
        if (run != 0) {
            int32_t taken = take_run(&s, run);
            if (taken < 0) {
                result = taken;
                break;
            }
            if (taken != 0) continue;
        }
        if (s.index >= s.checked_below && (result = check_input(&s)) != 0) break;
        int32_t length = write_string(&s, next_code(&s));
        if (length < 0) {
            result = length;
            break;
        }
        s.produced = (uint16_t)(s.produced + length);
        define_entry(&s);
    }
    *state = s;
    return result != 0 ? result : s.produced;
}

}  // namespace

int32_t lzw_decode_block(payload_input *in, uint8_t *out, uint16_t count) {
    if (count > lzw_block_max) return result_overrun;  // no block decodes to more
    lzw_table_entry *table = (lzw_table_entry *)malloc(lzw_table_bytes());
    if (!table) return result_no_memory;
    lzw_state s;
    start_block(&s, table, out, count, input_buffer, in->next, in->filled);
    s.in = in;
    int32_t result = decode_codes(&s);
    free(table);
    // The position moves to the byte after the block's last code (the filler bits end
    // its byte): there the next block or record begins.
    in->next = (uint16_t)(s.index + (s.bit != 0));
    return result;
}

uint16_t lzw_table_bytes() { return (uint16_t)(sizeof(lzw_table_entry) * lzw_table_entries); }

int32_t lzw_decode_held(uint8_t *coded, uint16_t *length, uint8_t *out, uint16_t count, void *table) {
    if (count > lzw_block_max) return result_overrun;
    lzw_state s;
    start_block(&s, (lzw_table_entry *)table, out, count, coded, 0, *length);
    s.in = 0;
    int32_t result = decode_codes(&s);
    *length = (uint16_t)(s.index + (s.bit != 0));
    return result;
}

}  // namespace vexo
