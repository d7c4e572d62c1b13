// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A small MZ program built by hand, to stand in for the bare installer where the host
// runs the installer's own code, or to show how mkinstall treats a stub's layout.
#ifndef VEXO_TESTS_MZ_STUB_H
#define VEXO_TESTS_MZ_STUB_H

#include <stddef.h>

#include <string>

namespace vexo_test {

// The program: a header of 32 bytes, or `header` (more when the relocation entries
// need it, in whole paragraphs), with the table at offset 28, then `code` bytes of
// NOPs. DOS loads it all: the page counts cover the whole string. A header of 64
// bytes keeps the locator's place free, as the DOS SETUP.EXE's does.
std::string mz_stub(int relocations = 0, size_t code = 0, size_t header = 32);

// mz_stub(0, code, 64) with our own program's mark in its header, as mzexe writes it:
// mkinstall takes it for the installer program, which reads deflate data.
std::string own_stub(size_t code = 100);

// The relocation table of mz_stub(relocations): entry i points at segment i + 1,
// offset 2i.
std::string mz_relocations(int relocations);

}  // namespace vexo_test

#endif
