// Decoder of one block of the payload's LZW stream (the format: lzw_format.h). Where
// a block ends is found only by decoding it; the decoder leaves the handle on the byte
// after the block.
#ifndef VEXO_PAYLOAD_LZW_DECODE_H
#define VEXO_PAYLOAD_LZW_DECODE_H

#include <stdint.h>

#include "payload/lzw_format.h"

namespace vexo {

// Results of lzw_decode_block other than a byte count. Every value below -1 means
// damaged data: the block is given up, and the output holds nothing to rely on.
enum lzw_failure {
    lzw_no_room = -1,     // no memory for the string table; nothing read or moved
    lzw_damaged = -2,     // a code above the next free code, or a segment's first code of 256 or more
    lzw_overrun = -3,     // a code's string would run past the requested count
    lzw_truncated = -4,   // a code lies beyond the bytes that the stream delivered
};

// Decodes the block that starts at the handle's position into out[0..count), count
// 0 to 16,384. Returns count, or one of the negative results above. After a count
// the handle stands on the first byte after the block.
int32_t lzw_decode_block(int16_t handle, uint8_t *out, uint16_t count);

}  // namespace vexo

#endif
