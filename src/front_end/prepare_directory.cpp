// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Destination preparation: the path is checked whole first, then walked component
// by component with chdir, creating what is missing.
#include "front_end/prepare_directory.h"

#include "platform/dos.h"
#include "platform/dos_names.h"

namespace vexo {

namespace {

// Enters the directory `name` below the current one, creating it first when it
// cannot be entered.
int enter_component(const char *name) {
    if (chdir(name) == 0) return prepare_done;
    if (mkdir(name) != 0) return prepare_cannot_create;
    if (chdir(name) != 0) return prepare_cannot_enter;
    return prepare_done;
}

}  // namespace

int prepare_directory(const char *path) {
    if (!path[0]) return prepare_done;  // nothing to change
    // Every character is checked before anything is changed.
    if (dos_path_check(path, nullptr) != dos_path_ok) return prepare_malformed;
    int at = 0;
    if (path[1] == ':') {
        int16_t drive = dos_drive_number(path[0]);  // anything but a letter names no drive
        setdisk(drive);
        if (getdisk() != drive) return prepare_no_drive;
        at = 2;
    }
    if (path[at] == '\\') {
        if (chdir("\\") != 0) return prepare_no_root;
        ++at;
    }
    static char name[dos_path_max_component + 1];  // one component, NUL-terminated
    while (path[at]) {
        int n = 0;
        while (path[at] && path[at] != '\\') name[n++] = path[at++];
        name[n] = 0;
        if (path[at] == '\\') ++at;  // a trailing backslash ends the walk
        int result = enter_component(name);
        if (result != prepare_done) return result;
    }
    return prepare_done;
}

}  // namespace vexo
