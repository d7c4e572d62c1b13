// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The check of a file_record's name before anything is created by it.
#ifndef VEXO_PAYLOAD_RECORD_NAME_H
#define VEXO_PAYLOAD_RECORD_NAME_H

namespace vexo {

// True when the 13-byte name field holds a name that is safe to create in the
// current directory: NUL-terminated within the field, and a DOS 8.3 name as DOS keeps
// it in a directory (platform/dos_names.h: capitals, digits and DOS's punctuation
// only, so no drive, path, wildcard, blank or control code, and no device), which DOS
// creates as it is written. mkinstall builds only such names, and the installer
// creates no other.
bool record_name_valid(const char *name);

// Characters of the 13-byte name field up to its NUL, or all 13 where it has none.
int record_name_length(const char *name);

}  // namespace vexo

#endif
