// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The heap: the C library's, with a failure switch for tests.
#include <stdlib.h>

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

}  // namespace vexo
