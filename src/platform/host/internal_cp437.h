// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Code page 437 and Unicode, for the terminal's glyphs and typed characters (cp437.cpp).
#ifndef VEXO_PLATFORM_HOST_INTERNAL_CP437_H
#define VEXO_PLATFORM_HOST_INTERNAL_CP437_H

#include <stdint.h>

namespace vexo {
namespace host {

// Code page 437 character to Unicode, and back (0 when there is none).
uint32_t cp437_to_unicode(uint8_t c);
uint8_t unicode_to_cp437(uint32_t u);

}  // namespace host
}  // namespace vexo

#endif
