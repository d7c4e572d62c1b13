// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The destination line editor: the input up to its first NUL is the default text
// (cut to the field's 79 characters), the rest the keys typed; a 0 byte and the one
// after it make an extended key. The text stays NUL-terminated within the field.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "front_end/edit_line.h"
#include "platform/console.h"
#include "platform/host/test_hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vexo::host::console_headless();
    char text[80] = {};
    size_t at = 0;
    while (at < size && data[at] && at < sizeof text - 1) text[at] = (char)data[at], ++at;
    while (at < size && data[at]) ++at;
    for (++at; at < size; ++at) {
        uint16_t key = data[at];
        if (key == 0 && at + 1 < size) key = (uint16_t)(data[++at] << 8);
        vexo::host::push_keys({key});
    }
    vexo::window(16, 6, 65, 20);
    int end = vexo::edit_line(3, 8, text, 46);
    if ((end != 13 && end != 27) || memchr(text, 0, sizeof text) == nullptr) abort();
    return 0;
}
