// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Look-ahead LZW parse. The decoder takes any string of the dictionary at each step, so
// the coder may stop a phrase short of the longest match when that lets the next two
// phrases reach further. A block's size depends only on its number of codes (a code's
// width follows from its place in its segment), so fewer codes is the whole aim. A
// phrase shorter than the longest match defines a string the dictionary already has,
// a wasted slot; the parse charges a penalty for it, and since the best penalty varies
// with the data, each block is coded at the penalties its greedy ratio suggests and
// keeps the smallest of those and greedy's own coding.
#include "lzw_parse.h"

#include <string.h>

#include <algorithm>

#include "lzw_bits.h"
#include "lzw_encode.h"
#include "payload/lzw_format.h"

namespace mkinstall {

namespace {

enum : uint32_t {
    block_size = vexo::lzw_block_max,
    segment_codes = vexo::lzw_segment_codes,
    segment_end = vexo::lzw_segment_end,  // a segment's dictionary is full when N reaches this
    scale = 4,                 // scores count quarter bytes, so penalties can be fractions
    end_reached = 1u << 20,    // score of the block's end: above any reach
    // The look-ahead weighs only the `window` longest phrases at each step, and sees a
    // match behind them only up to `reach_cap` bytes: on long runs every candidate and
    // every match behind it grows with the run, so an unbounded look-ahead costs the
    // cube of the match length per phrase. Longer candidates hardly ever gain.
    window = 16,
    reach_cap = 32,
    // A block greedy codes to less than 1/50 of its size is one long repetition (runs,
    // a short pattern): there the look-ahead finds next to nothing and is skipped.
    repetitive_ratio = 50,
};

// The dictionary of one segment as a trie: (prefix code, byte) -> code, in an
// open-addressing hash. A slot holds code << 20 | prefix << 8 | byte in one word (0:
// empty; no string has code 0), so that a probe takes one load from a table that stays
// in the first-level cache; a new segment clears the 32 KB.
struct trie {
    uint32_t slots[lzw_hash_size];

    // Starts an empty dictionary (the 256 single bytes are implicit).
    void restart() { memset(slots, 0, sizeof slots); }
    // The code of (prefix, byte), or -1 with *slot the free slot where it would go.
    int32_t find(uint32_t prefix, uint32_t byte, uint32_t *slot) const {
        uint32_t key = prefix << 8 | byte;
        for (uint32_t s = lzw_slot_of(prefix, byte);; s = (s + 1) & lzw_hash_mask) {
            uint32_t held = slots[s];
            if (held == 0) {
                *slot = s;
                return -1;
            }
            if ((held & 0xFFFFF) == key) return (int32_t)(held >> 20);
        }
    }
    void insert(uint32_t slot, uint32_t prefix, uint32_t byte, uint32_t code) {
        slots[slot] = code << 20 | prefix << 8 | byte;
    }
};

// The longest match at one place of the block, as of the dictionary of `stamp`
// (segment << 12 | N). Within a segment strings are only added, so a match found
// earlier is a prefix of today's and the search goes on from where it stopped.
struct match {
    uint32_t stamp;
    uint16_t length, code;
    bool cut;  // the search stopped at a cap, not at the longest
};

// The state of one parse: the dictionary and, for each place of the block, the
// cached longest match.
struct parser {
    trie dict;
    match matches[block_size + 1];
    uint16_t codes[block_size];
    uint32_t grown[segment_end];  // stamp at which a string was last added behind each code
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    uint32_t segment = 0;  // counts every segment this parser began, so stamps never repeat
    uint32_t next = vexo::lzw_first_free_code;   // N
    int32_t penalty = 0;   // quarter bytes charged for a phrase shorter than the longest

    uint32_t stamp() const { return segment << 12 | next; }

    void new_segment() {
        dict.restart();
        if (++segment == 1u << 20) {  // stamps would repeat: forget every cached place
            memset(matches, 0, sizeof matches);
            memset(grown, 0, sizeof grown);
            segment = 1;
        }
        next = vexo::lzw_first_free_code;
    }

    // Length of the longest string of the dictionary at place j (< size), or `cap`
    // when that is shorter; its code (of the string searched so far) is then
    // matches[j].code.
    uint32_t longest(uint32_t j, uint32_t cap = block_size) {
        match &m = matches[j];
        uint32_t code = data[j], length = 1, slot;
        if (m.stamp >> 12 == segment) {
            if (m.length >= cap) return cap;
            // Still the longest unless a string was added behind its code since.
            if (!m.cut && grown[m.code] < m.stamp) return m.length;
            code = m.code, length = m.length;
        }
        int32_t c = 0;
        for (; length < cap && j + length < size && (c = dict.find(code, data[j + length], &slot)) >= 0; ++length)
            code = (uint32_t)c;
        m = {stamp(), (uint16_t)length, (uint16_t)code, length == cap};
        return length;
    }

    // How far one phrase from place j gets, plus the longest match behind it (up to
    // reach_cap: beyond it the look-ahead sees no difference).
    int32_t reach_of(uint32_t j) {
        return j >= size ? (int32_t)end_reached : (int32_t)(scale * longest(j, reach_cap));
    }

    // The best reach of two phrases from place j: any phrase of the dictionary there,
    // the longest match behind it, less the penalty when it is not the longest.
    int32_t two_phrases(uint32_t j) {
        if (j >= size) return 2 * end_reached;
        uint32_t length = longest(j, reach_cap);
        int32_t best = (int32_t)(scale * length) + reach_of(j + length);
        for (uint32_t l = length > window ? length - window : 1; l < length; ++l)
            best = std::max(best, (int32_t)(scale * l) + reach_of(j + l) - penalty);
        return best;
    }

    // The phrase length to take at place i: the longest match unless a shorter one
    // reaches further over the next three phrases (ties go to the longest).
    uint32_t choose(uint32_t i) {
        uint32_t length = longest(i), take = length;
        int32_t best = (int32_t)(scale * length) + two_phrases(i + length);
        for (uint32_t l = length - 1, low = length > window ? length - window : 1; l >= low; --l) {
            int32_t score = (int32_t)(scale * l) + two_phrases(i + l) - penalty;
            if (score > best) best = score, take = l;
        }
        return take;
    }

    // The code of the string data[i..i+length), a prefix of the longest match at i.
    uint32_t code_of(uint32_t i, uint32_t length) {
        if (length == matches[i].length) return matches[i].code;
        uint32_t code = data[i], slot;
        for (uint32_t k = 1; k < length; ++k) code = (uint32_t)dict.find(code, data[i + k], &slot);
        return code;
    }

    // Adds the string of `code` followed by the byte at place i, as N. A phrase
    // shorter than the longest match defines a string that is there already: N is
    // used up all the same, as the decoder counts it.
    void define(uint32_t code, uint32_t i) {
        if (next == segment_end) return new_segment();
        uint32_t slot;
        if (dict.find(code, data[i], &slot) < 0) {
            dict.insert(slot, code, data[i], next);
            grown[code] = stamp();
        }
        ++next;
    }

    // Parses data[0..n) at `penalty_quarters`; returns the number of codes, in codes[].
    uint32_t parse(const uint8_t *block, uint32_t n, int32_t penalty_quarters) {
        data = block;
        size = n;
        penalty = penalty_quarters;
        new_segment();
        uint32_t count = 0;
        for (uint32_t i = 0; i < n;) {
            uint32_t take = choose(i);
            uint32_t code = code_of(i, take);
            codes[count++] = (uint16_t)code;
            i += take;
            if (i < n) define(code, i);
        }
        return count;
    }
};

// Width of the code at `place` of a block: 9 bits for a segment's first 256 codes,
// 10 for the next 512, 11 for 1,024, 12 for the last 2,048.
unsigned width_at(uint32_t place) {
    uint32_t p = place % segment_codes;
    unsigned width = vexo::lzw_first_width;
    while (p >= vexo::lzw_codes_up_to_width(width)) ++width;
    return width;
}

// Bytes of a block of `count` codes.
size_t block_bytes(uint32_t count) {
    uint64_t bits = 0;
    for (uint32_t k = 0; k < count; ++k) bits += width_at(k);
    return (size_t)((bits + 7) / 8);
}

// Packs codes lowest bit first, the last byte filled with zeros; returns the end.
uint8_t *pack(const uint16_t *codes, uint32_t count, uint8_t *out) {
    bit_packer packer{out};
    for (uint32_t k = 0; k < count; ++k) packer.put(codes[k], width_at(k));
    return packer.finish();
}

// Penalties, in quarter bytes, for a phrase shorter than the longest match: half a
// byte more than a whole number, so that a tie goes to the longest match.
const int32_t penalties[] = {2, 6, 10, 14, 18, 22, 26};
const int penalty_count = sizeof penalties / sizeof penalties[0];

// The penalty that suits a block best, by how well greedy codes it (bytes out per
// byte in): the better the data repeats, the more a dictionary slot is worth.
int penalty_index(double greedy_ratio) {
    const double below[] = {0.45, 0.35, 0.275, 0.225, 0.175, 0.125};  // penalties[1..6] under these
    int k = 0;
    while (k < (int)(sizeof below / sizeof below[0]) && greedy_ratio < below[k]) ++k;
    return k;
}

}  // namespace

// The parser lives on the heap: its cache of matches is too large for a thread's stack.
struct lzw_block_coder::parser_state : parser {};

lzw_block_coder::lzw_block_coder() = default;
lzw_block_coder::~lzw_block_coder() = default;

// The default parses once at the penalty the greedy ratio picks; the best effort
// also at the two penalties on either side.
size_t lzw_block_coder::code(const uint8_t *data, uint32_t n, lzw_effort effort, uint8_t *out) {
    size_t best = (size_t)(lzw_encode_block(data, n, out) - out);
    // Where greedy does not shrink the block, neither does the look-ahead (the data
    // hardly repeats): not worth its time; nor where it repeats throughout.
    if (effort == lzw_effort::greedy || best >= n || best * repetitive_ratio < n) return best;
    if (!parse_) parse_.reset(new parser_state());  // not before a block needs it: greedy alone does not
    int k = penalty_index((double)best / n), spread = effort == lzw_effort::best ? 2 : 0;
    for (int j = std::max(0, k - spread); j <= std::min(penalty_count - 1, k + spread); ++j) {
        uint32_t count = parse_->parse(data, n, penalties[j]);
        if (block_bytes(count) < best) best = (size_t)(pack(parse_->codes, count, out) - out);
    }
    return best;
}

}  // namespace mkinstall
