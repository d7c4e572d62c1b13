// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// What the trailer's reading may take on DOS: nothing from the heap, which holds the
// LZW decoder's table; the trailer is read through the scratch buffer it is handed and
// a small window, a few entries at a time.
#ifndef VEXO_PAYLOAD_DOS_TRAILER_MEMORY_H
#define VEXO_PAYLOAD_DOS_TRAILER_MEMORY_H

namespace vexo {

enum { trailer_hold_whole = 0 };

}  // namespace vexo

#endif
