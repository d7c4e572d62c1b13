// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// What the trailer's reading may take on the host: the whole trailer held at once and
// a table for every file's name, from the heap, so that the check reads the trailer
// once and the walk does not read it again.
#ifndef VEXO_PAYLOAD_HOST_TRAILER_MEMORY_H
#define VEXO_PAYLOAD_HOST_TRAILER_MEMORY_H

namespace vexo {

enum { trailer_hold_whole = 1 };

}  // namespace vexo

#endif
