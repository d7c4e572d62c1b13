// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// For a mkinstall built without the DOS installer: every build names its stub.
#include "embedded_stub.h"

bool embedded_stub(const unsigned char **data, size_t *size) {
    *data = nullptr;
    *size = 0;
    return false;
}
