// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The size by which the payload's data moves: an LZW block decodes to at most one
// piece, the transfer buffer holds one, and the installer file is read a piece at a
// time. The other sizes are derived from this one.
#ifndef VEXO_PAYLOAD_PIECE_H
#define VEXO_PAYLOAD_PIECE_H

namespace vexo {

enum { piece_max = 16384 };

}  // namespace vexo

#endif
