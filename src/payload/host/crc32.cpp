// The CRC-32 on the host: zlib's crc32, the same CRC (polynomial 0xEDB88320, register
// and result inverted, continued from the CRC so far), several bytes a step, about
// twice as fast here as slicing by 8. It takes the place of payload/crc32.cpp, whose
// tables the host has no use for.
#include <zlib.h>

#include "payload/crc32.h"

namespace vexo {

// zlib answers a null buffer with its starting value, 0: an empty piece keeps the CRC.
uint32_t crc32_add(uint32_t crc, const uint8_t *data, uint32_t count) {
    return count == 0 ? crc : (uint32_t)::crc32(crc, data, count);
}

}  // namespace vexo
