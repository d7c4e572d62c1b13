// The LZW block decoder: reads a block from the installer file in at most two large
// pieces, writes each code's string into the output, and puts the handle back on the
// byte after the block.
//
// Every string of a block already stands whole in the output: a code's entry is the
// previous code's string plus the first byte of its own, and those lie side by side.
// So the table keeps where each string starts and how long it is, and a code's
// string is copied from there, with no chain to walk byte after byte.
//
// Every code is checked before it is used, so that damaged data never makes the
// decoder read or write outside the table, the input buffer or `count`. Most checks
// are made once for a run of codes: where the input, the width and the room in the
// block are known to suffice for all of them, only the code's own value is checked.
#include "payload/lzw_decode.h"

#include "platform/dos.h"
#include "platform/string_copy.h"

namespace vexo {

namespace {

// The stream ahead of the decoder: 16,384 bytes and the two behind them, so that a
// code beginning in the last of the 16,384 can still be taken whole. One spare byte
// lets every code be taken with one 4-byte load; what it holds is never used.
uint8_t lzw_input_buffer[lzw_input_size + 1];

// Where the buffer is refilled: a code that begins at or beyond it may reach past the
// buffer's end.
enum { refill_point = lzw_input_size - 2 };

// The 256 single bytes, each its own value, for codes 0 to 255 to be copied from like
// any other string; string_copy_slack more for what a copy may move beyond a string.
uint8_t single_bytes[lzw_first_free_code + string_copy_slack];

// Decoding state of one block. The order of the fields steers how the compiler keeps
// them in registers while decoding: this one keeps the fastest code it was found to give.
struct lzw_state {
    // Dictionary: the current segment's strings, each one standing in `out` or in
    // single_bytes.
    lzw_entry *table;        // the string of every defined code
    uint16_t next_free;      // code the next definition gets, 256 to 4,094
    uint16_t width;          // bits of the next code, 9 to 12
    uint16_t mask;           // (1 << width) - 1: the code's bits, and the next free code
                             // at which the width grows (lzw_growth_point)
    uint16_t previous_start;   // where the previous code's string starts in `out`
    uint16_t previous_length;  // its length; 0 at a segment's start (no previous code)
    uint16_t longest;        // length of the longest string among the defined entries
                             // and the previous code's: bounds the strings of a run
                             // of codes (run_length); 1 at a segment's start

    // Input: the stream in lzw_input_buffer.
    uint16_t bit;            // bit of the current byte where the next code begins, 0 to 7
    uint16_t index;          // current byte in lzw_input_buffer
    uint16_t available;      // bytes of lzw_input_buffer that hold stream data
    uint16_t checked_below;  // below this index a code needs no refill and lies whole
                             // within the available bytes (it spans 3 bytes at most)
    uint16_t consumed;       // stream bytes before the buffer's first byte: 0 or 16,384

    // Output: the block's bytes, written in order.
    uint8_t *out;
    uint16_t count;          // bytes the block decodes to
    uint16_t produced;       // bytes written to `out` so far
};

// Codes taken in one run without the checks of the input, the width and the room;
// few enough that the room a run needs stays small beside a block.
enum { run_codes_max = 64 };

// Sets how far codes may be taken without looking at the input's end or the refill.
void set_checked_below(lzw_state *s) {
    uint16_t whole = s->available > 2 ? (uint16_t)(s->available - 2) : 0;
    s->checked_below = whole < refill_point ? whole : (uint16_t)refill_point;
}

// Starts a segment, as at a block's start: only the single bytes are defined and the
// codes are 9 bits wide. The previous code is the caller's to forget.
inline void start_segment(lzw_state *s) {
    s->next_free = lzw_first_free_code;
    s->width = lzw_first_width;
    s->mask = lzw_growth_point(lzw_first_width);
    s->longest = 1;
}

// Sets the table's single-byte entries (their bytes are in single_bytes) and the
// state for a block's start.
void start_block(lzw_state *s, lzw_entry *table, uint8_t *out, uint16_t count, uint16_t available) {
    for (uint16_t c = 0; c < lzw_first_free_code; ++c) {
        single_bytes[c] = (uint8_t)c;
        table[c].string_start = c;  // within single_bytes
        table[c].string_length = 1;
    }
    s->table = table;
    s->out = out;
    s->count = count;
    start_segment(s);
    s->previous_start = 0;
    s->previous_length = 0;
    s->bit = 0;
    s->index = 0;
    s->available = available;
    s->consumed = 0;
    s->produced = 0;
    set_checked_below(s);
}

// Moves the two bytes behind the first 16,384 to the front and reads the next 16,384
// behind them. A block needs this at most once; a second time means damage.
int32_t refill(lzw_state *s, int16_t handle) {
    // A short first read means the file ended inside the buffer: the two bytes
    // behind 16,384 are not all there, and no code beyond this point can be whole.
    if (s->consumed != 0 || s->available < lzw_input_size) return lzw_truncated;
    lzw_input_buffer[0] = lzw_input_buffer[refill_point];
    lzw_input_buffer[1] = lzw_input_buffer[refill_point + 1];
    int16_t got = _read(handle, lzw_input_buffer + 2, refill_point);
    s->available = (uint16_t)(2 + (got > 0 ? got : 0));
    s->index = (uint16_t)(s->index - refill_point);
    s->consumed = refill_point;
    set_checked_below(s);
    return 0;
}

// Makes sure that the next code can be taken: refills the buffer when the code
// begins beyond its first 16,384 bytes, and finds a stream that ends inside the code.
int32_t check_input(lzw_state *s, int16_t handle) {
    if (s->index >= refill_point) {
        int32_t r = refill(s, handle);
        if (r != 0) return r;
    }
    // The code's last bit lies (bit + width - 1) / 8 bytes after the current one.
    if ((uint32_t)s->index + ((s->bit + s->width - 1u) >> 3) >= s->available) return lzw_truncated;
    return 0;
}

// Copies a string to the output's end: from single_bytes, or from an earlier place in
// the output at least `length` bytes before `to`, so that the source is complete
// before the copy starts. Where the block has room behind the string, string_copy
// moves it (what it may carry beyond the string's end is overwritten by the strings
// that follow). Returns the length, or lzw_overrun when the string does not
// fit in the block.
inline int32_t copy_string(uint8_t *to, const uint8_t *from, uint16_t length, const uint8_t *end) {
    int32_t room = (int32_t)(end - to);
    if (room >= (int32_t)length + string_copy_slack) {
        string_copy(to, from, length);
        return length;
    }
    if (length > room) return lzw_overrun;
    for (uint16_t i = 0; i < length; ++i) to[i] = from[i];
    return length;
}

// Takes the next code from the input: its `width` bits from the bit offset on (the
// four bytes combined so that the compiler reads them with one load).
inline uint16_t next_code(lzw_state *s) {
    const uint8_t *at = lzw_input_buffer + s->index;
    uint32_t four = at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
    uint16_t code = (uint16_t)((four >> s->bit) & (uint32_t)s->mask);
    uint16_t sum = (uint16_t)(s->bit + s->width);
    s->index = (uint16_t)(s->index + (sum >> 3));
    s->bit = sum & 7;
    return code;
}

// Writes the string of `code` at the output's end; returns its length, or a damage
// result with nothing written beyond `count`.
inline int32_t write_string(lzw_state *s, uint16_t code) {
    uint8_t *to = s->out + s->produced;
    const uint8_t *end = s->out + s->count;
    if (code < s->next_free) {
        // A single byte comes from single_bytes, a longer string from the output;
        // chosen without a branch, since the two mix without pattern.
        const lzw_entry *e = &s->table[code];
        const uint8_t *base = code < lzw_first_free_code ? single_bytes : s->out;
        return copy_string(to, base + e->string_start, e->string_length, end);
    }
    // The code equal to the next free code: the coder defined it with the code before
    // and used it at once, so this code's string is the previous string and its own
    // first byte, which is the previous string's first byte. No code beyond it can
    // come, nor this one at a segment's start, where there is no previous string.
    if (code != s->next_free || s->previous_length == 0) return lzw_damaged;
    if (s->previous_length >= end - to) return lzw_overrun;
    const uint8_t *from = s->out + s->previous_start;
    copy_string(to, from, s->previous_length, end);
    to[s->previous_length] = *from;
    return s->previous_length + 1;
}

// Defines the next free code as the previous string and the first byte of the one
// just written (they stand side by side), widening the codes and resetting the table
// at a segment's end; then the string just written becomes the previous one.
inline void define_entry(lzw_state *s, uint16_t length) {
    uint16_t start = s->produced;
    if (s->previous_length != 0) {
        lzw_entry *e = &s->table[s->next_free];
        e->string_start = s->previous_start;
        e->string_length = (uint16_t)(s->previous_length + 1);
        if (e->string_length > s->longest) s->longest = e->string_length;
        ++s->next_free;
        // Width growth: the next free code has reached the width's growth point (511,
        // 1,023, 2,047), which the coder, one definition ahead, has just defined: the
        // next code comes one bit wider. At 4,095 the segment is over instead: back to
        // the single bytes, and the string just written counts as no previous code.
        if (s->next_free >= s->mask) {
            if (s->width == lzw_max_width) {
                start_segment(s);
                length = 0;
            } else {
                ++s->width;
                s->mask = (uint16_t)(s->mask << 1 | 1);
            }
        }
    }
    s->previous_start = start;
    s->previous_length = length;
}

// How many of the next codes may be taken by take_run: each lies whole below
// checked_below, none of their definitions reaches the next width, and their strings
// fit in the block with string_copy's slack even at their longest (the k-th of a
// run, from 0, is at most longest + k + 1 bytes). 0 where the next code needs the
// full checks: a segment's first code, a width's last, the input's or block's end.
inline uint16_t run_length(const lzw_state *s) {
    if (s->previous_length == 0 || (uint32_t)s->index + 1u >= s->checked_below) return 0;
    // Code k begins at bit (bit + k * width) after index, 7 + k * width at most.
    uint32_t n = ((uint32_t)(s->checked_below - s->index) * 8u - 8u) / s->width;
    uint32_t before_widening = (uint32_t)(s->mask - s->next_free - 1u);  // mask > next_free
    if (n > before_widening) n = before_widening;
    if (n > run_codes_max) n = run_codes_max;
    uint32_t room = (uint32_t)(s->count - s->produced);
    while (n > 0 && n * ((uint32_t)s->longest + n) + string_copy_slack > room) n >>= 1;
    return (uint16_t)n;
}

// Takes `n` codes that run_length allows, with the checks that it made left out;
// a code beyond the one that it defines itself is still found as damage.
inline int32_t take_run(lzw_state *s, uint16_t n) {
    for (; n > 0; --n) {
        uint16_t code = next_code(s);
        uint8_t *to = s->out + s->produced;
        uint16_t length;
        if (code < s->next_free) {
            const lzw_entry *e = &s->table[code];
            const uint8_t *base = code < lzw_first_free_code ? single_bytes : s->out;
            length = e->string_length;
            string_copy(to, base + e->string_start, length);
        } else {
            // The code equal to the next free code, as in write_string; a run never
            // begins a segment, so a previous code is there.
            if (code != s->next_free) return lzw_damaged;
            const uint8_t *from = s->out + s->previous_start;
            string_copy(to, from, s->previous_length);
            to[s->previous_length] = *from;
            length = (uint16_t)(s->previous_length + 1);
        }
        lzw_entry *e = &s->table[s->next_free++];
        e->string_start = s->previous_start;
        e->string_length = (uint16_t)(s->previous_length + 1);
        if (e->string_length > s->longest) s->longest = e->string_length;
        s->previous_start = s->produced;
        s->previous_length = length;
        s->produced = (uint16_t)(s->produced + length);
    }
    return 0;
}

// Takes codes until `count` bytes are written or the data proves damaged; returns
// the count or the damage result.
int32_t decode_codes(lzw_state *state, int16_t handle) {
    // A private copy that nothing else can reach, so the state stays in registers
    // while bytes are stored through `out`.
    lzw_state s = *state;
    int32_t result = 0;
    while (s.produced < s.count) {
        uint16_t run = run_length(&s);
        if (run != 0) {
            if ((result = take_run(&s, run)) != 0) break;
            continue;
        }
        if (s.index >= s.checked_below && (result = check_input(&s, handle)) != 0) break;
        int32_t length = write_string(&s, next_code(&s));
        if (length < 0) {
            result = length;
            break;
        }
        define_entry(&s, (uint16_t)length);
        s.produced = (uint16_t)(s.produced + length);
    }
    *state = s;
    return result != 0 ? result : s.produced;
}

}  // namespace

int32_t lzw_decode_block(int16_t handle, uint8_t *out, uint16_t count) {
    if (count > lzw_block_max) return lzw_overrun;  // no block decodes to more
    lzw_entry *table = (lzw_entry *)malloc(sizeof(lzw_entry) * lzw_table_entries);
    if (!table) return lzw_no_room;
    int32_t start = tell(handle);
    int16_t got = start < 0 ? -1 : _read(handle, lzw_input_buffer, lzw_input_size);
    lzw_state s;
    start_block(&s, table, out, count, (uint16_t)(got > 0 ? got : 0));
    int32_t result = decode_codes(&s, handle);
    free(table);
    if (start >= 0) {
        // Back to the byte after the block's last code (the filler bits end its byte).
        uint32_t length = (uint32_t)s.consumed + s.index + (s.bit != 0);
        lseek(handle, (int32_t)((uint32_t)start + length), seek_start);
    }
    return result;
}

}  // namespace vexo
