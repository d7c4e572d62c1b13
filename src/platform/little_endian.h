// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Little-endian 16- and 32-bit fields in byte buffers: the byte order of DOS's own
// structures (the MZ header) and of the installer file's header and records.
#ifndef VEXO_PLATFORM_LITTLE_ENDIAN_H
#define VEXO_PLATFORM_LITTLE_ENDIAN_H

#include <stdint.h>

namespace vexo {

inline uint16_t get_u16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }

inline uint32_t get_u32(const uint8_t *p) { return get_u16(p) | ((uint32_t)get_u16(p + 2) << 16); }

inline void put_u16(uint8_t *p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

inline void put_u32(uint8_t *p, uint32_t v) {
    put_u16(p, (uint16_t)v);
    put_u16(p + 2, (uint16_t)(v >> 16));
}

}  // namespace vexo

#endif
