// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The record name check on any 13 bytes: a name it passes never leads elsewhere (no
// drive, separator, control code, "." or "..") and ends within the field.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "payload/payload.h"
#include "payload/record_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char name[vexo::record_name_size] = {};
    memcpy(name, data, size < sizeof name ? size : sizeof name);
    if (!vexo::record_name_valid(name)) return 0;
    size_t length = strnlen(name, sizeof name);
    if (length == 0 || length == sizeof name) abort();
    for (size_t i = 0; i < length; ++i)
        if ((unsigned char)name[i] < 32 || strchr(":\\/", name[i])) abort();
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) abort();
    return 0;
}
