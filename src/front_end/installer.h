// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The installer's entry (main, declared by the platform that calls it), and the
// frame it paints and wipes.
#ifndef VEXO_FRONT_END_INSTALLER_H
#define VEXO_FRONT_END_INSTALLER_H

#include "platform/entry.h"

namespace vexo {

// Fills the whole screen with `c` in the current attribute, diagonal by diagonal
// from the top-left corner, pausing 10 ms after each of the 104 diagonals.
void wipe_screen(int c);

}  // namespace vexo

#endif
