// The rules a DOS destination path keeps: the form [X:][\]NAME\NAME...[\], the
// characters no path may hold, and how long it and its directory names may be. The
// installer's editor and directory preparation and mkinstall's check of a default
// directory all follow these.
#ifndef VEXO_PAYLOAD_DOS_PATH_H
#define VEXO_PAYLOAD_DOS_PATH_H

#include "payload/payload.h"

namespace vexo {

enum {
    dos_path_max_length = default_dir_size - 1,  // what the header's field holds
    dos_path_max_component = 65,                 // longest directory name
    // Longest current directory DOS keeps: INT 21h 47h returns it in a 64-byte buffer,
    // without the drive and the leading backslash, NUL-terminated.
    dos_path_max_directory = 63,
};

// What is wrong with a path, the first fault found.
enum dos_path_fault {
    dos_path_ok = 0,
    dos_path_too_long,           // more than dos_path_max_length characters
    dos_path_refused,            // one of *?;<>[]"+=
    dos_path_double_backslash,   // two backslashes in a row
    dos_path_misplaced_colon,    // a colon other than the second character
    dos_path_long_component,     // a name longer than dos_path_max_component
    dos_path_too_deep,           // its directories take more than dos_path_max_directory
};

// True for the ten characters no DOS path may hold: *?;<>[]"+=
bool dos_path_refused_character(int c);

// Checks a NUL-terminated path against the rules above. On a fault, *at (when not
// null) gets the index of the character where it was found.
dos_path_fault dos_path_check(const char *path, int *at);

// True when the path starts with a drive, "X:".
bool dos_path_has_drive(const char *path);

}  // namespace vexo

#endif
