// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The routines of dos.h that need no back end of their own: the same code on both
// targets, written over the back end's services.
#include "platform/dos.h"

namespace vexo {

// 4201h with a zero offset, as DOS programs ask it.
int32_t tell(int16_t handle) { return lseek(handle, 0, seek_current); }

// Only a to z become capitals; every other byte, code page 437 letters included,
// stays as it is.
int16_t toupper(int16_t c) { return c >= 'a' && c <= 'z' ? (int16_t)(c - 32) : c; }

}  // namespace vexo
