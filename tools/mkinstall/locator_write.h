// Writing the locator into the MZ header of an installer's program part (its layout
// is in payload/locator.h, which the installer reads it with).
#ifndef MKINSTALL_LOCATOR_WRITE_H
#define MKINSTALL_LOCATOR_WRITE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace mkinstall {

// Writes the locator of the whole installer `out` (its payload from `payload_start`,
// its trailer from `trailer_start` to its end) into the program's MZ header, when
// the header keeps a place for it: long enough, and those bytes unused (zero, as our
// own program leaves them, or an older locator). False when there is none: a foreign
// program's header is left as it is, and the installer is read as one without.
bool put_locator(std::vector<uint8_t> *out, size_t payload_start, size_t trailer_start);

}  // namespace mkinstall

#endif
