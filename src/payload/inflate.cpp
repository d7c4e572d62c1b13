// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The deflate decoder. A block's codes are looked up in tables of its Huffman codes
// (inflate_tables.h), most of them by the target's fast loop (inflate_fast.h).
//
// Every code, length and distance is checked before it is used, so that damaged data
// never makes the decoder read or write outside its tables, the input buffer or the
// window, nor write more than the file's size.
#include "payload/inflate.h"

#include <stddef.h>

#include "payload/extract.h"
#include "payload/inflate_fast.h"
#include "payload/inflate_tables.h"
#include "payload/payload.h"
#include "platform/dos.h"

namespace vexo {

namespace {

enum {
    window_mask = deflate_window - 1,
    code_bits_max = inflate_code_bits_max,
    literal_root = inflate_literal_root,
    distance_root = inflate_distance_root,
    lengths_root = 7,         // the code lengths' code: 7 bits at most, no subtables
    // Entries of a table at most, root and subtables together (inflate_fast.h): for 30
    // distance codes of at most 15 bits from an 8-bit root, the worst case as zlib's
    // `enough` counts it.
    literal_entries = inflate_literal_entries,
    distance_entries = 400,
    literal_symbols_max = 286,  // a dynamic block's literal/length codes at most
    distance_symbols_max = 30,
    fixed_literal_symbols = 288,
    fixed_distance_symbols = 32,  // 30 and 31 among them, as codes that mean nothing
    length_codes = 19,          // codes of the code lengths' code
    end_of_block = inflate_end_of_block,
};

static_assert((int)deflate_window == (int)transfer_window_size, "the window is the transfer buffer");

// The tables' entries (inflate_fast.h).
using table_entry = inflate_entry;
enum : uint8_t {
    op_base = inflate_op_base,
    op_link = inflate_op_link,
    op_end = inflate_op_end,
};

// The decoder's heap block: the current block's tables, the code lengths they are
// made from, and the symbols sorted by length while a table is made. The lengths'
// code is decoded through the distance table's room, before that table is made.
struct inflate_space {
    table_entry literals[literal_entries];
    table_entry distances[distance_entries];
    uint8_t lengths[literal_symbols_max + distance_symbols_max + 2];
    uint16_t sorted[fixed_literal_symbols];
};

// The LZW string table's heap block, on DOS its 8,192 bytes, holds the tables.
static_assert(sizeof(inflate_space) <= 2u * 4096u, "the tables fit the LZW decoder's block");
static_assert(offsetof(inflate_space, distances) == literal_entries * sizeof(table_entry),
              "the distances' table follows the literals' (inflate_fast.h)");

using table_place = inflate_table_place;

typedef inflate_bits bit_buffer;
enum { bit_buffer_bits = (int)sizeof(bit_buffer) * 8 };

// The decoder's state: the bit reader over the input buffer, the window and the file.
struct inflater {
    payload_input *in;
    bit_buffer bits;  // bits taken from the input, not yet used, lowest first; those
                      // above `count` are 0
    uint16_t count;
    uint16_t next;    // input_buffer[next] is the next byte to take into `bits`
    uint16_t end;     // input_buffer holds the stream up to here
    bool ended;       // the input has no more bytes behind `end`
    uint16_t at;      // bytes in the window not yet written out
    int32_t left;     // bytes of the file still to come
    int32_t size;
    int16_t output;
    uint32_t *crc;
    inflate_space *space;
};

// Where the stream goes on: the first of the bytes whose bits `bits` holds, which lie
// in the buffer (refill keeps them there).
uint16_t held_from(const inflater *s) { return (uint16_t)(s->next - ((s->count + 7) >> 3)); }

// Takes the byte at `next` into `bits`, its lowest `used` bits taken already.
void take_byte_from(inflater *s, uint16_t used) {
    s->bits = (bit_buffer)(input_buffer[s->next++] >> used);
    s->count = (uint16_t)(8 - used);
}

// Brings the next piece of the input in, with at least `wanted` bytes from the
// position. The bytes held in `bits` go back to the input first, the one partly
// taken too, whose bits left are then taken again: so the buffer always holds the
// bytes of `bits`, from which the fast loop reads on. Once a fill brings no byte
// more, the input has ended. True while bytes are held from `next` on.
bool refill(inflater *s, uint16_t wanted) {
    if (s->ended) return false;
    uint16_t partial = (uint16_t)(s->count & 7);
    s->next = held_from(s);
    s->bits = 0;
    s->count = 0;
    if (partial) ++wanted;
    payload_input *in = s->in;
    in->next = s->next;
    uint16_t held = input_fill(in, wanted);
    s->next = in->next;
    s->end = in->filled;
    s->ended = held < wanted;
    if (partial) take_byte_from(s, (uint16_t)(8 - partial));
    return s->end > s->next;
}

// Takes bytes into `bits` until fewer than 8 bits are free, or the input ends; where
// the buffer holds enough, with one load of a whole buffer's bytes (little-endian, as
// both machines are), of which the bytes that fit are kept.
inline void fill_bits(inflater *s) {
    if (s->end - s->next >= (int)sizeof(bit_buffer)) {
        bit_buffer word;
        __builtin_memcpy(&word, input_buffer + s->next, sizeof word);
        uint16_t bytes = (uint16_t)((bit_buffer_bits - 1 - s->count) >> 3);
        s->bits |= word << s->count;
        s->next = (uint16_t)(s->next + bytes);
        s->count = (uint16_t)(s->count + 8 * bytes);
        s->bits &= ((bit_buffer)1 << s->count) - 1u;
        return;
    }
    while (s->count <= bit_buffer_bits - 8) {
        if (s->next == s->end && !refill(s, (uint16_t)((s->count >> 3) + 1))) return;
        s->bits |= (bit_buffer)input_buffer[s->next++] << s->count;
        s->count = (uint16_t)(s->count + 8);
    }
}

// Why the stream gave out.
payload_result ended(const inflater *s) { return input_shortfall(s->in, result_truncated); }

// Takes the next `n` bits (up to 16), filling first; false at the input's end.
inline bool take_bits(inflater *s, uint16_t n, uint16_t *value) {
    if (s->count < n) fill_bits(s);
    if (s->count < n) return false;
    *value = (uint16_t)(s->bits & ((1u << n) - 1u));
    s->bits >>= n;
    s->count = (uint16_t)(s->count - n);
    return true;
}

// Decodes the next code of `table` (root bits `root`) into *e; a result when the
// input ends inside it.
inline payload_result next_code(inflater *s, const table_entry *table, uint16_t root, table_entry *e) {
    if (s->count < code_bits_max) fill_bits(s);
    *e = table[s->bits & ((1u << root) - 1u)];
    if (!inflate_literal(*e) && (e->op & op_link)) {
        if (e->bits > s->count) return ended(s);
        s->bits >>= e->bits;
        s->count = (uint16_t)(s->count - e->bits);
        *e = table[e->value + (s->bits & ((1u << (e->op & 15)) - 1u))];
    }
    if (e->bits > s->count) return ended(s);
    s->bits >>= e->bits;
    s->count = (uint16_t)(s->count - e->bits);
    return result_ok;
}

// Writes the full window out: it stays as history.
payload_result flush_window(inflater *s) {
    if (!write_output(s->output, transfer_buffer, s->at, s->crc)) return result_write_failed;
    s->at = 0;
    return break_pressed() ? result_interrupted : result_ok;
}

// Copies `length` bytes from `distance` back to the window's end, writing the window
// out each time it is full. The source runs ahead of the target or is the same byte,
// so a copy front to back always reads bytes not yet overwritten.
payload_result copy_match(inflater *s, uint16_t length, uint16_t distance) {
    uint8_t *window = transfer_buffer;
    while (length > 0) {
        uint16_t from = (uint16_t)((s->at - distance) & window_mask);
        uint16_t n = length;
        if (n > deflate_window - s->at) n = (uint16_t)(deflate_window - s->at);
        if (n > deflate_window - from) n = (uint16_t)(deflate_window - from);
        uint8_t *to = window + s->at;
        const uint8_t *source = window + from;
        for (uint16_t i = 0; i < n; ++i) to[i] = source[i];
        s->at = (uint16_t)(s->at + n);
        length = (uint16_t)(length - n);
        if (s->at == deflate_window) {
            payload_result r = flush_window(s);
            if (r != result_ok) return r;
        }
    }
    return result_ok;
}

// Decodes a length's or a distance's extra bits onto its base.
inline payload_result add_extra(inflater *s, const table_entry *e, uint16_t *value) {
    uint16_t extra = 0;
    if (!take_bits(s, (uint16_t)(e->op & 15), &extra)) return ended(s);
    *value = (uint16_t)(e->value + extra);
    return result_ok;
}

// A length code's match: its extra bits, its distance, and the copy.
payload_result take_match(inflater *s, const table_entry *length_entry) {
    uint16_t length = 0, distance = 0;
    payload_result r = add_extra(s, length_entry, &length);
    if (r != result_ok) return r;
    if (length > s->left) return result_overrun;
    table_entry e;
    if ((r = next_code(s, s->space->distances, distance_root, &e)) != result_ok) return r;
    if (!(e.op & op_base)) return result_bad_code;
    if ((r = add_extra(s, &e, &distance)) != result_ok) return r;
    // No code reaches beyond the 32 KB window; the check stays for the window's size.
    if (distance > deflate_window || distance > s->size - s->left)
        return result_far_distance;
    s->left -= length;
    return copy_match(s, length, distance);
}

enum {
    match_max = 258,
    fast_input = 16,            // input bytes the fast loop keeps in hand (inflate_fast.h)
    fast_output = match_max + 1,  // and room for output
    fast_done = inflate_fast_done,
};

// Takes codes through the target's fast loop, with the checks made once for the
// longest match, while the input holds fast_input bytes more and the window and the
// file have room for a match. Returns fast_done, 0 where the next code needs the full
// checks, or the damage.
int32_t fast_codes(inflater *s) {
    if (s->end < fast_input || s->left < fast_output) return 0;
    // Every byte written moves `at` on by one and takes one from the bytes left, so
    // both limits are one on `at`.
    int32_t file_end = (int32_t)s->at + s->left;
    int32_t at_end = file_end < deflate_window ? file_end : deflate_window;
    inflate_fast f;
    f.next = input_buffer + held_from(s);
    f.bit = (uint32_t)(-s->count & 7);
    f.next_most = input_buffer + (s->end - fast_input);
    f.at = transfer_buffer + s->at;
    f.at_most = transfer_buffer + (at_end - fast_output);
    f.at_end = transfer_buffer + at_end;
    f.literals = s->space->literals;
    f.distances = s->space->distances;
    f.window = transfer_buffer;
    f.made_before = s->size - s->left - s->at;
    int32_t result = inflate_fast_run(&f);
    uint16_t at = (uint16_t)(f.at - transfer_buffer);
    s->left -= at - s->at;
    s->at = at;
    s->next = (uint16_t)(f.next - input_buffer);
    s->bits = 0;
    s->count = 0;
    if (f.bit != 0) take_byte_from(s, (uint16_t)f.bit);
    return result;
}

// Decodes a Huffman block's codes up to its end: the fast loop, and the codes near
// the input's, the window's or the file's end with every check.
payload_result decode_codes(inflater *s) {
    const table_entry *literals = s->space->literals;
    for (;;) {
        int32_t fast = fast_codes(s);
        if (fast == fast_done) return result_ok;
        if (fast < 0) return (payload_result)fast;
        payload_result r;
        // The fast loop's last match may have filled the window.
        if (s->at == deflate_window && (r = flush_window(s)) != result_ok) return r;
        table_entry e;
        r = next_code(s, literals, literal_root, &e);
        if (r != result_ok) return r;
        if (inflate_literal(e)) {
            if (s->left == 0) return result_overrun;
            --s->left;
            transfer_buffer[s->at++] = e.op;
            if (s->at == deflate_window && (r = flush_window(s)) != result_ok) return r;
        } else if (e.op & op_base) {
            if ((r = take_match(s, &e)) != result_ok) return r;
        } else if (e.op == op_end) {
            return result_ok;
        } else {
            return result_bad_code;
        }
    }
}

// A stored block: its length and the length's complement from the next byte on, then
// its bytes, taken straight from the input buffer.
payload_result copy_stored_block(inflater *s) {
    s->bits >>= s->count & 7;
    s->count = (uint16_t)(s->count & ~7u);
    uint16_t length = 0, complement = 0;
    if (!take_bits(s, 16, &length) || !take_bits(s, 16, &complement)) return ended(s);
    if ((uint16_t)~complement != length) return result_stored_length;
    if (length > s->left) return result_overrun;
    s->left -= length;
    // What `bits` holds (whole bytes now) goes back to the input.
    s->next = (uint16_t)(s->next - (s->count >> 3));
    s->bits = 0;
    s->count = 0;
    while (length > 0) {
        if (s->next == s->end && !refill(s, 1)) return ended(s);
        uint16_t n = (uint16_t)(s->end - s->next);
        if (n > length) n = length;
        if (n > deflate_window - s->at) n = (uint16_t)(deflate_window - s->at);
        uint8_t *to = transfer_buffer + s->at;
        const uint8_t *from = input_buffer + s->next;
        for (uint16_t i = 0; i < n; ++i) to[i] = from[i];
        s->next = (uint16_t)(s->next + n);
        s->at = (uint16_t)(s->at + n);
        length = (uint16_t)(length - n);
        payload_result r;
        if (s->at == deflate_window && (r = flush_window(s)) != result_ok) return r;
    }
    return result_ok;
}

// The tables of a block of fixed codes.
payload_result fixed_tables(inflater *s) {
    uint8_t *lengths = s->space->lengths;
    for (uint16_t i = 0; i < fixed_literal_symbols; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    table_place literals = {s->space->literals, literal_entries, literal_root, inflate_kind_literals};
    inflate_make_table(&literals, lengths, fixed_literal_symbols, s->space->sorted);
    for (uint16_t i = 0; i < fixed_distance_symbols; ++i) lengths[i] = 5;
    table_place distances = {s->space->distances, distance_entries, distance_root, inflate_kind_distances};
    inflate_make_table(&distances, lengths, fixed_distance_symbols, s->space->sorted);
    return result_ok;
}

// Which code length the lengths' code's i-th 3-bit length is for: 16, 17, 18, 0, 8,
// 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15.
uint16_t length_code_order(uint16_t i) {
    if (i < 3) return (uint16_t)(16 + i);
    if (i == 3) return 0;
    uint16_t j = (uint16_t)(i - 4);
    return (uint16_t)(j & 1 ? 7 - (j >> 1) : 8 + (j >> 1));
}

// Reads the code lengths of a dynamic block's two codes through the lengths' code,
// whose table lies in the distance table's room: `total` lengths in s->space->lengths.
payload_result read_lengths(inflater *s, uint16_t total) {
    uint8_t *lengths = s->space->lengths;
    table_entry *table = s->space->distances;
    for (uint16_t i = 0; i < total;) {
        table_entry e;
        payload_result r = next_code(s, table, lengths_root, &e);
        if (r != result_ok) return r;
        if (!inflate_literal(e)) return result_bad_code;
        uint8_t symbol = e.op;
        if (symbol < 16) {
            lengths[i++] = symbol;
            continue;
        }
        // 16 repeats the length before 3 to 6 times; 17 and 18 give 3 to 10 and 11 to
        // 138 zeros.
        uint16_t extra_bits = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
        uint16_t repeat;
        if (!take_bits(s, extra_bits, &repeat)) return ended(s);
        repeat = (uint16_t)(repeat + (symbol == 18 ? 11 : 3));
        if (symbol == 16 && i == 0) return result_bad_lengths;
        uint8_t length = symbol == 16 ? lengths[i - 1] : 0;
        if (repeat > total - i) return result_bad_lengths;
        while (repeat-- > 0) lengths[i++] = length;
    }
    return result_ok;
}

// The tables of a dynamic block, from the code lengths at its start.
payload_result dynamic_tables(inflater *s) {
    uint16_t literal_count, distance_count, length_count;
    if (!take_bits(s, 5, &literal_count) || !take_bits(s, 5, &distance_count) || !take_bits(s, 4, &length_count))
        return ended(s);
    literal_count = (uint16_t)(literal_count + 257);
    distance_count = (uint16_t)(distance_count + 1);
    length_count = (uint16_t)(length_count + 4);
    if (literal_count > literal_symbols_max || distance_count > distance_symbols_max) return result_bad_lengths;
    uint8_t *lengths = s->space->lengths;
    for (uint16_t i = 0; i < length_codes; ++i) lengths[i] = 0;
    for (uint16_t i = 0; i < length_count; ++i) {
        uint16_t length;
        if (!take_bits(s, 3, &length)) return ended(s);
        lengths[length_code_order(i)] = (uint8_t)length;
    }
    table_place code_lengths = {s->space->distances, distance_entries, lengths_root, inflate_kind_lengths};
    if (!inflate_make_table(&code_lengths, lengths, length_codes, s->space->sorted)) return result_bad_lengths;
    uint16_t total = (uint16_t)(literal_count + distance_count);
    payload_result r = read_lengths(s, total);
    if (r != result_ok) return r;
    if (lengths[end_of_block] == 0) return result_bad_lengths;  // a block that cannot end
    table_place literals = {s->space->literals, literal_entries, literal_root, inflate_kind_literals};
    table_place distances = {s->space->distances, distance_entries, distance_root, inflate_kind_distances};
    if (!inflate_make_table(&literals, lengths, literal_count, s->space->sorted) ||
        !inflate_make_table(&distances, lengths + literal_count, distance_count, s->space->sorted))
        return result_bad_lengths;
    return result_ok;
}

// Decodes the blocks up to the final one.
payload_result decode_blocks(inflater *s) {
    for (;;) {
        uint16_t head;
        if (!take_bits(s, 3, &head)) return ended(s);
        uint16_t type = (uint16_t)(head >> 1);
        payload_result r = type == 0   ? copy_stored_block(s)
                           : type == 3 ? result_bad_block
                           : type == 1 ? fixed_tables(s)
                                       : dynamic_tables(s);
        if (r == result_ok && type != 0) r = decode_codes(s);
        if (r != result_ok) return r;
        if (head & 1) return s->left == 0 ? result_ok : result_truncated;
    }
}

}  // namespace

uint16_t inflate_space_bytes() { return (uint16_t)sizeof(inflate_space); }

payload_result copy_deflated(payload_input *in, int16_t output, int32_t size, uint32_t *crc) {
    if (crc) *crc = 0;
    if (size < 0) return result_bad_size;
    inflater s;
    s.space = (inflate_space *)malloc(sizeof(inflate_space));
    if (!s.space) return result_no_memory;
    s.in = in;
    s.bits = 0;
    s.count = 0;
    s.next = in->next;
    s.end = in->filled;
    s.ended = false;
    s.at = 0;
    s.left = s.size = size;
    s.output = output;
    s.crc = crc;
    payload_result r = decode_blocks(&s);
    free(s.space);
    // The position: the byte after the stream's last (its last bits fill the byte).
    in->next = (uint16_t)(s.next - (s.count >> 3));
    if (r != result_ok) return r;
    return write_output(output, transfer_buffer, s.at, crc) ? result_ok : result_write_failed;
}

}  // namespace vexo
