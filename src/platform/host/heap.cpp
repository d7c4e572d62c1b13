// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The heap: the C library's, with a failure switch for tests.
#include <stdlib.h>
#include <string.h>

#include "platform/dos.h"
#include "platform/host/test_hooks.h"

namespace vexo {

namespace host {
namespace {
int malloc_budget = -1;  // successful mallocs left before null; -1: unlimited
}  // namespace

void fail_malloc_after(int count) { malloc_budget = count; }
}  // namespace host

void *malloc(size_t size) {
    if (host::malloc_budget == 0) return nullptr;
    if (host::malloc_budget > 0) --host::malloc_budget;
    return ::malloc(size ? size : 1);
}

void free(void *block) { ::free(block); }

// The far blocks: blocks of the C library's heap by number, the slot's index plus 1.
// They are not counted by the failure switch, so that a test that makes malloc fail
// (the trailer then read as DOS reads it) still keeps a set's entries, as DOS does.
namespace {
enum { far_blocks = 8 };
uint8_t *far_block[far_blocks];
}  // namespace

uint16_t far_alloc(uint16_t bytes) {
    for (uint16_t i = 0; i < far_blocks; ++i) {
        if (far_block[i]) continue;
        far_block[i] = bytes ? (uint8_t *)::malloc(bytes) : nullptr;
        return far_block[i] ? (uint16_t)(i + 1) : 0;
    }
    return 0;
}

void far_put(uint16_t block, uint16_t at, const void *from, uint16_t count) {
    memcpy(far_block[block - 1] + at, from, count);
}

void far_get(uint16_t block, uint16_t at, void *to, uint16_t count) { memcpy(to, far_block[block - 1] + at, count); }

void far_free(uint16_t block) {
    if (!block) return;
    ::free(far_block[block - 1]);
    far_block[block - 1] = nullptr;
}

}  // namespace vexo
