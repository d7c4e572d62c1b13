// The check of a file_record's name: the installer creates files by these names in
// the destination directory, so a name must not reach outside it or name a device.
#include "payload/record_name.h"

#include "payload/payload.h"

namespace vexo {

namespace {

// The character devices DOS opens in place of a file of that name, in any directory.
const char *const device_names[] = {
    "CON", "PRN", "AUX", "NUL", "CLOCK$",
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
    "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }

// True when `name` up to its first dot or its end equals `device`, ignoring case.
bool base_equals(const char *name, const char *device) {
    int i = 0;
    for (; device[i]; ++i)
        if (upper(name[i]) != device[i]) return false;
    return name[i] == 0 || name[i] == '.';
}

}  // namespace

bool record_name_is_device(const char *name) {
    for (const char *device : device_names)
        if (base_equals(name, device)) return true;
    return false;
}

bool record_name_valid(const char *name) {
    int length = 0;
    while (length < record_name_size && name[length]) {
        unsigned char c = (unsigned char)name[length];
        // Drive, path separators, control codes (DEL among them), and blanks and
        // wildcards, which no 8.3 name holds and with which DOS would still find a
        // device ("CON .TXT") or several files.
        if (c <= 32 || c == 127 || c == ':' || c == '\\' || c == '/' || c == '*' || c == '?')
            return false;
        ++length;
    }
    if (length == 0 || length == record_name_size) return false;  // empty, or no NUL in the field
    if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) return false;
    return !record_name_is_device(name);
}

}  // namespace vexo
