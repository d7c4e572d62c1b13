// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The bare installer program built into mkinstall, used when --stub is not given.
#ifndef MKINSTALL_EMBEDDED_STUB_H
#define MKINSTALL_EMBEDDED_STUB_H

#include <stddef.h>

// Sets *data and *size to the built-in stub and returns true, or returns false when
// this mkinstall was built without one.
bool embedded_stub(const unsigned char **data, size_t *size);

#endif
