// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Our PSP's segment and the walk over an environment block.
#include "platform/dos/psp.h"

#include "platform/dos/arch.h"

namespace vexo {
namespace dos {

uint16_t psp;

// The strings end with an empty one; the walk stops at the end of a 32 KB block
// regardless.
uint16_t environment_length(uint16_t env) {
    if (!env) return 0;
    uint16_t off = 0;
    while (off < 0x7FFE && (arch::far_read8(env, off) || arch::far_read8(env, off + 1))) ++off;
    return (uint16_t)(off + 2);
}

}  // namespace dos
}  // namespace vexo
