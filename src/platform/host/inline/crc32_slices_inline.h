// crc32_slices on the host: zlib's crc32, the same CRC-32 (polynomial 0xEDB88320)
// computed several bytes a step by a well-kept library, about twice as fast here as
// slicing by 8. It takes every byte, so the payload's table is not used here.
#ifndef VEXO_PLATFORM_HOST_CRC32_SLICES_INLINE_H
#define VEXO_PLATFORM_HOST_CRC32_SLICES_INLINE_H

#include <zlib.h>

namespace vexo {

// Bytes taken per step: one, so that zlib takes every byte and nothing is left over.
enum { crc32_slice = 1 };

// zlib's crc32 takes and gives the CRC value itself; the caller's register is its
// complement.
inline uint32_t crc32_slices(uint32_t c, const uint8_t *data, uint32_t blocks,
                             const uint32_t (*)[256]) {
    return ~(uint32_t)::crc32(~c, data, blocks * crc32_slice);
}

}  // namespace vexo

#endif
