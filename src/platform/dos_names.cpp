// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// DOS's rules for drive letters, names and destination paths.
#include "platform/dos_names.h"

#include "platform/dos.h"

namespace vexo {

int16_t dos_drive_number(int c) { return (int16_t)(toupper((int16_t)(uint8_t)c) - 'A'); }

char dos_drive_letter(int drive) { return (char)('A' + drive); }

namespace {

// The character devices DOS opens in place of a file of that name, in any directory.
const char *const device_names[] = {
    "CON", "PRN", "AUX", "NUL", "CLOCK$",
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
    "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

// True when `name` up to its first dot or its end equals `device`, ignoring case.
bool base_equals(const char *name, const char *device) {
    int i = 0;
    for (; device[i]; ++i)
        if (toupper((int16_t)(uint8_t)name[i]) != device[i]) return false;
    return name[i] == 0 || name[i] == '.';
}

// A name taken apart: the lengths of its parts and whether a character no name holds
// is among them.
struct name_parts {
    int base;        // characters before the first dot
    int extension;   // characters after it, -1 without a dot
    bool refused;    // a character dos_name_character refuses, a second dot included
};

name_parts parts_of(const char *name) {
    name_parts p = {0, -1, false};
    for (const char *c = name; *c; ++c) {
        if (*c == '.' && p.extension < 0) {
            p.extension = 0;
            continue;
        }
        if (!dos_name_character((uint8_t)*c)) p.refused = true;
        if (p.extension < 0) ++p.base;
        else ++p.extension;
    }
    return p;
}

}  // namespace

bool dos_name_character(int c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    static const char others[] = "!#$%&'()-@^_`{}~";
    for (const char *p = others; *p; ++p)
        if (c == *p) return true;
    return false;
}

dos_name_fault dos_name_check(const char *name) {
    name_parts p = parts_of(name);
    if (p.base == 0 || p.base > dos_name_max_base) return dos_name_bad_base;
    if (p.extension == 0 || p.extension > dos_name_max_extension) return dos_name_bad_extension;
    if (p.refused) return dos_name_bad_character;
    if (dos_name_is_device(name)) return dos_name_device;
    return dos_name_ok;
}

bool dos_name_as_stored(const char *name) {
    for (const char *c = name; *c; ++c)
        if (*c >= 'a' && *c <= 'z') return false;
    return dos_name_check(name) == dos_name_ok;
}

bool dos_name_refused(const char *name) {
    name_parts p = parts_of(name);
    return p.base == 0 || p.extension == 0 || p.refused || dos_name_is_device(name);
}

bool dos_name_is_device(const char *name) {
    for (const char *device : device_names)
        if (base_equals(name, device)) return true;
    return false;
}

namespace {

// The fault of the character at `i`, whose directory name has `component`
// characters up to and including it.
dos_path_fault fault_at(const char *path, int i, int component) {
    char c = path[i];
    if (dos_path_refused_character((uint8_t)c)) return dos_path_refused;
    if (c == '\\' && path[i + 1] == '\\') return dos_path_double_backslash;
    if (c == ':' && i != 1) return dos_path_misplaced_colon;
    if (component > dos_path_max_component) return dos_path_long_component;
    return dos_path_ok;
}

// Where the directory part of a path begins: after "X:" and one leading backslash.
int directories_start(const char *path) {
    int start = dos_path_has_drive(path) ? 2 : 0;
    return path[start] == '\\' ? start + 1 : start;
}

// Where the directory part of a path grows past what DOS can make current; -1 when
// it fits.
int too_deep_at(const char *path) {
    return dos_path_directories_length(path) > dos_path_max_directory ? directories_start(path) + dos_path_max_directory
                                                                      : -1;
}

}  // namespace

bool dos_path_refused_character(int c) {
    static const char refused[] = "*?;<>[]\"+=";
    for (const char *p = refused; *p; ++p)
        if (c == *p) return true;
    return false;
}

dos_path_fault dos_path_check(const char *path, int *at) {
    int length = 0;
    while (path[length]) ++length;
    // The length first: a long path is refused as such, whatever else it holds.
    if (length > dos_path_max_length) {
        if (at) *at = dos_path_max_length;
        return dos_path_too_long;
    }
    int component = 0;  // characters of the current directory name so far
    for (int i = 0; i < length; ++i) {
        component = path[i] == '\\' || path[i] == ':' ? 0 : component + 1;
        dos_path_fault fault = fault_at(path, i, component);
        if (fault == dos_path_ok) continue;
        if (at) *at = i;
        return fault;
    }
    int deep = too_deep_at(path);
    if (deep < 0) return dos_path_ok;
    if (at) *at = deep;
    return dos_path_too_deep;
}

bool dos_path_has_drive(const char *path) { return path[0] && path[1] == ':'; }

int dos_path_directories_length(const char *path) {
    int length = 0;
    while (path[length]) ++length;
    int start = directories_start(path);
    int end = length > start && path[length - 1] == '\\' ? length - 1 : length;
    return end > start ? end - start : 0;
}

}  // namespace vexo
