// Decoder of one block of the payload's LZW stream.
//
// A compressed file is a chain of blocks, each of at most 16,384 decoded bytes and
// coded by itself: codes packed lowest bit first, 9 to 12 bits wide by their place in
// a segment of 3,840 codes, no clear or end code. Where a block ends is found only by
// decoding it; the decoder leaves the handle on the byte after the block.
#ifndef VEXO_PAYLOAD_LZW_DECODE_H
#define VEXO_PAYLOAD_LZW_DECODE_H

#include <stdint.h>

namespace vexo {

enum {
    lzw_block_max = 16384,         // decoded bytes in a block at most
    lzw_input_size = 16386,        // read-ahead: 16,384 bytes and the two behind them
    lzw_table_entries = 4096,
    lzw_segment_codes = 3840,      // codes of a segment before the table resets
    lzw_last_free_code = 4094,     // highest code ever defined
};

// Results of lzw_decode_block other than a byte count. Every value below -1 means
// damaged data: the block is given up, and the output holds nothing to rely on.
enum {
    lzw_no_room = -1,     // no memory for the string table; nothing read or moved
    lzw_damaged = -2,     // a code above the next free code, or a segment's first code of 256 or more
    lzw_overrun = -3,     // a code's string would run past the requested count
    lzw_truncated = -4,   // a code lies beyond the bytes that the stream delivered
};

// One entry of the string table (16,384 bytes for all 4,096, taken for one block).
// Every string of a block stands whole in the block's output, so an entry says where:
// codes 256 and up only; a code below 256 is its own byte.
struct lzw_entry {
    uint16_t string_start;   // where the string starts in the block's output
    uint16_t string_length;  // bytes in the string
};

// Decodes the block that starts at the handle's position into out[0..count), count
// 0 to 16,384. Returns count, or one of the negative results above. After a count
// the handle stands on the first byte after the block.
int32_t lzw_decode_block(int16_t handle, uint8_t *out, uint16_t count);

}  // namespace vexo

#endif
