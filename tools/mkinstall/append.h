// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Little-endian fields appended to an installer file being written.
#ifndef MKINSTALL_APPEND_H
#define MKINSTALL_APPEND_H

#include <stdint.h>

#include <vector>

#include "platform/little_endian.h"

namespace mkinstall {

inline void append_u16(std::vector<uint8_t> *out, uint16_t v) {
    uint8_t field[2];
    vexo::put_u16(field, v);
    out->insert(out->end(), field, field + sizeof field);
}

inline void append_u32(std::vector<uint8_t> *out, uint32_t v) {
    uint8_t field[4];
    vexo::put_u32(field, v);
    out->insert(out->end(), field, field + sizeof field);
}

}  // namespace mkinstall

#endif
