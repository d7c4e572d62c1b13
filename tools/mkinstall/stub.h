// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Placing the payload behind the bare installer program (the stub), an MZ executable.
#ifndef MKINSTALL_STUB_H
#define MKINSTALL_STUB_H

#include <stdint.h>

#include <string>
#include <vector>

namespace mkinstall {

// The bytes that go ahead of the payload: the stub's load image with its header
// pointing at a relocation table moved behind the image, then that table. DOS loads
// only the image, finds the relocations where the header says, and the installer
// finds the payload right after them. False with *error when the stub cannot be used.
bool stub_prefix(const std::vector<uint8_t> &stub, std::vector<uint8_t> *prefix, std::string *error);

// Whether the program in front of the payload (stub_prefix's bytes) is our own, which
// reads deflate data: its header carries the mark (payload/locator.h).
bool program_reads_deflate(const std::vector<uint8_t> &program);

}  // namespace mkinstall

#endif
