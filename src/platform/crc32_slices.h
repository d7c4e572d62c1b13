// The CRC-32's inner loop: whole blocks of crc32_slice bytes through as many tables
// (slicing by 16 on DOS; zlib on the host), the step that runs for every byte installed. Each back end gives
// it in the form its machine runs fastest; it is declared here once, and the target's
// own crc32_slices_inline.h (found through the target's include path,
// platform/dos/inline or platform/host/inline) defines it inline. The tables and the
// polynomial are the payload's (payload/crc32.cpp).
#ifndef VEXO_PLATFORM_CRC32_SLICES_H
#define VEXO_PLATFORM_CRC32_SLICES_H

#include <stdint.h>

namespace vexo {

// crc32_slice, the bytes taken per step and so the number of tables, is the back
// end's (its crc32_slices_inline.h).

// The CRC register `c` (kept inverted by the caller) after `blocks` blocks of
// crc32_slice bytes from `data`. table[0][n] is the register after the eight bits of
// n from zero; table[k][n] after those and k zero bytes more.
inline uint32_t crc32_slices(uint32_t c, const uint8_t *data, uint32_t blocks,
                             const uint32_t (*table)[256]);

}  // namespace vexo

#include "crc32_slices_inline.h"

#endif
