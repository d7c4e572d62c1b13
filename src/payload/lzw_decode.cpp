// The LZW block decoder: reads a block from the installer file in at most two large
// pieces, writes each code's string straight into the output back to front, and puts
// the handle back on the byte after the block.
//
// Every code is checked before it is used, so that damaged data never makes the
// decoder read or write outside the table, the input buffer or `count`.
#include "payload/lzw_decode.h"

#include "platform/dos.h"

namespace vexo {

namespace {

// The stream ahead of the decoder: 16,384 bytes and the two behind them, so that a
// code beginning in the last of the 16,384 can still be taken whole.
uint8_t lzw_input_buffer[lzw_input_size];

enum { refill_point = 16384 };

// Decoding state of one block.
struct lzw_state {
    lzw_entry *table;
    uint16_t next_free;   // code the next definition gets, 256 to 4,094
    uint16_t width;       // bits of the next code, 9 to 12
    uint16_t limit;       // 1 << width
    int16_t previous;     // code taken before this one; -1 at a segment's start
    uint16_t bit;         // bit of the current byte where the next code begins, 0 to 7
    uint16_t index;       // current byte in lzw_input_buffer
    uint16_t available;   // bytes of lzw_input_buffer that hold stream data
    uint16_t consumed;    // stream bytes before the buffer's first byte: 0 or 16,384
    uint16_t produced;    // bytes written to the output so far
    uint8_t first;        // first byte of the string written last
};

// Starts the table with its 256 single-byte entries and the state at a block's start.
void start_block(lzw_state *s, lzw_entry *table, uint16_t available) {
    for (uint16_t c = 0; c < 256; ++c) {
        table[c].prefix_code = -1;
        table[c].last_char = c;
        table[c].string_length = 1;
    }
    s->table = table;
    s->next_free = 256;
    s->width = 9;
    s->limit = 512;
    s->previous = -1;
    s->bit = 0;
    s->index = 0;
    s->available = available;
    s->consumed = 0;
    s->produced = 0;
    s->first = 0;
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
    return 0;
}

// Writes the string of `code` so that it ends at out[end - 1], walking its chain back
// to front; returns its first byte. The chain is sound by construction: every entry
// below next_free was defined in this segment with the length of its prefix plus 1.
inline uint8_t write_string(const lzw_entry *table, uint16_t code, uint8_t *end) {
    int16_t c = (int16_t)code;
    do {
        *--end = (uint8_t)table[c].last_char;
        c = table[c].prefix_code;
    } while (c >= 0);
    return *end;
}

// Takes one code and writes its string. Returns the code, or a damage result with
// nothing written beyond `count`.
inline int32_t take_code(lzw_state *s, uint8_t *out, uint16_t count) {
    // The code's last bit lies (bit + width - 1) / 8 bytes after the current one.
    if ((uint32_t)s->index + ((s->bit + s->width - 1u) >> 3) >= s->available) return lzw_truncated;
    const uint8_t *at = lzw_input_buffer + s->index;
    uint32_t three = at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16);
    uint16_t code = (uint16_t)((three >> s->bit) & (uint32_t)(s->limit - 1u));
    uint16_t sum = (uint16_t)(s->bit + s->width);
    s->index = (uint16_t)(s->index + (sum >> 3));
    s->bit = sum & 7;

    const lzw_entry *table = s->table;
    uint16_t room = (uint16_t)(count - s->produced);
    if (code < s->next_free) {
        uint16_t length = table[code].string_length;
        if (length > room) return lzw_overrun;
        s->produced = (uint16_t)(s->produced + length);
        s->first = write_string(table, code, out + s->produced);
        return code;
    }
    // Beyond the defined codes only the one being defined by this very code may
    // come, and only after a code: the previous string and its own first byte.
    if (code != s->next_free || s->previous < 0) return lzw_damaged;
    uint16_t length = table[s->previous].string_length;
    if (length >= room) return lzw_overrun;
    s->produced = (uint16_t)(s->produced + length);
    s->first = write_string(table, (uint16_t)s->previous, out + s->produced);
    out[s->produced] = s->first;
    s->produced = (uint16_t)(s->produced + 1);
    return code;
}

// Defines the next free code after `code` was taken, widening the codes and resetting
// the table at a segment's end.
inline void define_entry(lzw_state *s, uint16_t code) {
    if (s->previous >= 0) {
        lzw_entry *e = &s->table[s->next_free];
        e->prefix_code = s->previous;
        e->last_char = s->first;
        e->string_length = (uint16_t)(s->table[s->previous].string_length + 1);
        ++s->next_free;
        // Each width starts one code early: at 511, 1,023 and 2,047. At 4,095 the
        // segment is over: back to the single bytes, and this code counts as none.
        if (s->next_free >= s->limit - 1u) {
            ++s->width;
            s->limit = (uint16_t)(s->limit << 1);
            if (s->limit > lzw_table_entries) {
                s->next_free = 256;
                s->width = 9;
                s->limit = 512;
                s->previous = -1;
                return;
            }
        }
    }
    s->previous = (int16_t)code;
}

// Takes codes until `count` bytes are written or the data proves damaged; returns
// the count or the damage result.
int32_t decode_codes(lzw_state *state, int16_t handle, uint8_t *out, uint16_t count) {
    // A private copy that nothing else can reach, so the state stays in registers
    // while bytes are stored through `out`.
    lzw_state s = *state;
    int32_t result = 0;
    while (s.produced < count) {
        if (s.index >= refill_point && (result = refill(&s, handle)) != 0) break;
        int32_t code = take_code(&s, out, count);
        if (code < 0) {
            result = code;
            break;
        }
        define_entry(&s, (uint16_t)code);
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
    start_block(&s, table, (uint16_t)(got > 0 ? got : 0));
    int32_t result = decode_codes(&s, handle, out, count);
    free(table);
    if (start >= 0) {
        // Back to the byte after the block's last code (the filler bits end its byte).
        uint32_t length = (uint32_t)s.consumed + s.index + (s.bit != 0);
        lseek(handle, (int32_t)((uint32_t)start + length), seek_start);
    }
    return result;
}

}  // namespace vexo
