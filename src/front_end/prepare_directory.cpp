// Destination preparation: the path is checked whole first, then walked component
// by component with chdir, creating what is missing.
#include "front_end/prepare_directory.h"

#include "front_end/edit_line.h"
#include "platform/dos.h"

namespace vexo {

namespace {

// Checks every character before anything is changed: refused characters, two
// backslashes in a row, a colon other than the second character, and components
// too long for DOS. Returns 0 or prepare_malformed.
int check_path(const char *path) {
    int component = 0;  // characters of the component seen so far
    for (int i = 0; path[i]; ++i) {
        char c = path[i];
        if (refused_path_character(c)) return prepare_malformed;
        if (c == '\\' && path[i + 1] == '\\') return prepare_malformed;
        if (c == ':' && i != 1) return prepare_malformed;
        // A long default directory from the header is the only way here: the editor's
        // field holds 46 characters.
        component = c == '\\' || c == ':' ? 0 : component + 1;
        if (component > max_component_length) return prepare_malformed;
    }
    return 0;
}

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
    if (check_path(path) != 0) return prepare_malformed;
    int at = 0;
    if (path[1] == ':') {
        // The drive letter's code minus 'A': anything but a letter names no drive.
        int16_t drive = (int16_t)(toupper((uint8_t)path[0]) - 'A');
        setdisk(drive);
        if (getdisk() != drive) return prepare_no_drive;
        at = 2;
    }
    if (path[at] == '\\') {
        if (chdir("\\") != 0) return prepare_no_root;
        ++at;
    }
    static char name[max_component_length + 1];  // one component, NUL-terminated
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
