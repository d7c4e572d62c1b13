// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Host file names as mkinstall's messages show them.
#ifndef MKINSTALL_PRINTABLE_PATH_H
#define MKINSTALL_PRINTABLE_PATH_H

#include <string>

namespace mkinstall {

// A host path (or any host name: a folder, a manifest's host file) as a message shows
// it: valid UTF-8 as it is, so that names in any script stay readable, and every
// other byte as `printable` shows a DOS name's (\x1B for an ESC), so that no name can
// move the cursor, recolour or clear the terminal. C1 controls and the characters
// that reorder text on screen (bidirectional overrides and isolates) are escaped
// byte by byte too, although they are valid UTF-8.
std::string printable_path(const std::string &path);

}  // namespace mkinstall

#endif
