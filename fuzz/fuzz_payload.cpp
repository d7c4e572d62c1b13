// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A whole installer file: the payload reader and the copy loop, headless, unpacking
// into drive C on a scratch folder with links inside it that point outside. Nothing
// may be created or written outside. Trailers are mutated with their CRC-32s made
// anew (trailer_mutator.h), so that lying counts, offsets, lengths and sizes reach
// the checks behind the CRCs.
#include <stddef.h>
#include <stdint.h>

#include "front_end/copy_files.h"
#include "payload/reader.h"
#include "scratch.h"
#include "trailer_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::fresh_drive();
    size_t before = fuzz::outside_entries();
    if (!vexo::host::memory_file("SETUP.EXE", data, size)) return 0;
    vexo::payload_reader reader;
    // As the installer does: the check before the dialogue, then the copy loop.
    if (vexo::open_payload("SETUP.EXE", &reader) && vexo::check_installer_file(&reader)) vexo::copy_files(&reader);
    vexo::close_payload(&reader);
    fuzz::check_outside(before);
    return 0;
}
