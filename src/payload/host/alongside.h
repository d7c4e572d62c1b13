// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Turning on the decoding of a big file's blocks side by side (blocks_alongside.cpp):
// mkinstall does; the installer's own programs decode one block after the other.
#ifndef VEXO_PAYLOAD_HOST_ALONGSIDE_H
#define VEXO_PAYLOAD_HOST_ALONGSIDE_H

namespace vexo {

void set_blocks_alongside(bool on);

}  // namespace vexo

#endif
