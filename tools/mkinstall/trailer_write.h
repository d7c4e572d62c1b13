// Writing the integrity trailer behind an installer's terminating record (its layout
// is in payload/trailer.h, which the installer reads it with).
#ifndef MKINSTALL_TRAILER_WRITE_H
#define MKINSTALL_TRAILER_WRITE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace mkinstall {

// One file as the trailer records it.
struct trailer_file {
    uint32_t record_offset;  // of its file_record, from the payload's start
    uint32_t data_crc;       // CRC-32 of its installed content
};

// Appends the trailer to `out`, which holds the payload from `payload_start` (the
// install header's first byte) through its terminating record, its last bytes.
void put_trailer(std::vector<uint8_t> *out, size_t payload_start, const std::vector<trailer_file> &files);

}  // namespace mkinstall

#endif
