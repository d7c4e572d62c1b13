// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The check of a file_record's name: the installer creates files by these names in
// the destination directory, so a name must not reach outside it, name a device, or
// be made into another name by DOS.
#include "payload/record_name.h"

#include "payload/payload.h"
#include "platform/dos_names.h"

namespace vexo {

static_assert(record_name_size == dos_name_max_length + 1, "the name field holds an 8.3 name and its NUL");

int record_name_length(const char *name) {
    int length = 0;
    while (length < record_name_size && name[length]) ++length;
    return length;
}

bool record_name_valid(const char *name) {
    if (record_name_length(name) == record_name_size) return false;  // no NUL in the field
    return dos_name_as_stored(name);
}

}  // namespace vexo
