// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Destination preparation on any path (up to 200 bytes), with drive C on a scratch
// folder that holds links pointing outside: nothing may be created outside, and the
// current directory stays on a mapped drive.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "front_end/prepare_directory.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char path[201] = {};
    memcpy(path, data, size < sizeof path - 1 ? size : sizeof path - 1);
    fuzz::fresh_drive();
    size_t before = fuzz::outside_entries();
    vexo::prepare_directory(path);
    if (vexo::host::current_dos_directory().compare(0, 3, "C:\\") != 0) abort();
    fuzz::check_outside(before);
    return 0;
}
