// The rules of a DOS destination path.
#include "payload/dos_path.h"

namespace vexo {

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

// Where the directory part of a path (after "X:" and one leading backslash, without
// a trailing backslash) grows past what DOS can make current; -1 when it fits. A
// relative path is measured alone: the current directory it starts from only adds.
int too_deep_at(const char *path, int length) {
    int start = dos_path_has_drive(path) ? 2 : 0;
    if (path[start] == '\\') ++start;
    int end = length > start && path[length - 1] == '\\' ? length - 1 : length;
    return end - start > dos_path_max_directory ? start + dos_path_max_directory : -1;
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
    int deep = too_deep_at(path, length);
    if (deep < 0) return dos_path_ok;
    if (at) *at = deep;
    return dos_path_too_deep;
}

bool dos_path_has_drive(const char *path) { return path[0] && path[1] == ':'; }

}  // namespace vexo
