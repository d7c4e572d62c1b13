// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Writing the locator into the MZ header of an installer's program part (its layout
// is in payload/locator.h, which the installer reads it with).
#ifndef MKINSTALL_LOCATOR_WRITE_H
#define MKINSTALL_LOCATOR_WRITE_H

#include <stdint.h>

#include <vector>

namespace mkinstall {

// The locator of an installer of `length` bytes whose program part (everything in
// front of the payload) is `program` and whose trailer starts at `trailer_start`, to
// be put at vexo::locator_at; empty when the program's header keeps no place for it:
// too short, or those bytes in use (neither zero, as our own program leaves them, nor
// an older locator). A foreign program's header is then left as it is, and the
// installer is read as one without a locator.
std::vector<uint8_t> locator_bytes(const std::vector<uint8_t> &program, uint64_t length, uint64_t trailer_start);

}  // namespace mkinstall

#endif
