// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// DOS's rules for names, once for everything that makes or checks one: drive letters,
// file and directory names (8.3 form, the characters DOS takes, device names), and
// destination paths (the form [X:][\]NAME\NAME...[\], the characters no path may
// hold, and how long it and its directories may be). The installer's line editor,
// destination preparation and record names, the host back end's drive map and
// directories, and mkinstall all follow these. Letters are upper-cased by toupper
// (platform/dos.h): a to z only, as DOS does.
#ifndef VEXO_PLATFORM_DOS_NAMES_H
#define VEXO_PLATFORM_DOS_NAMES_H

#include <stdint.h>

namespace vexo {

// ---- Drive letters -----------------------------------------------------------------

enum { dos_drive_count = 26 };  // A to Z

// DOS's number for a drive letter: its capital's code minus 'A' (0 for A, 2 for C).
// Anything but a letter gives a number outside 0 to 25, which names no drive.
int16_t dos_drive_number(int c);

// The letter of drive `drive` (0 is A, up to 25).
char dos_drive_letter(int drive);

// ---- File and directory names --------------------------------------------------------
// A name DOS creates as it is written: 1 to 8 characters, then optionally a dot and 1
// to 3 more, each a letter (a to z taken as capitals), a digit or one of
// !#$%&'()-@^_`{}~, and not a device's name. DOS itself takes bytes 128 to 255 too,
// but upper-cases them by the machine's code page, so that the name it makes differs
// from one machine to another (and is no UTF-8 name on the host): they are refused.

enum {
    dos_name_max_base = 8,       // characters before the dot
    dos_name_max_extension = 3,  // characters after it
    dos_name_max_length = dos_name_max_base + 1 + dos_name_max_extension,
};

// The first fault of a name, in this order.
enum dos_name_fault {
    dos_name_ok = 0,
    dos_name_bad_base,       // no character before the dot, or more than 8
    dos_name_bad_extension,  // a dot with no character after it, or more than 3
    dos_name_bad_character,  // a character no DOS name holds (a second dot among them)
    dos_name_device,         // the name of a DOS device, with or without an extension
};

// True for the characters a DOS name holds besides the dot.
bool dos_name_character(int c);

// Checks a NUL-terminated name against the 8.3 rule.
dos_name_fault dos_name_check(const char *name);

// True when the name is as DOS keeps it in a directory: an 8.3 name in capitals,
// which DOS creates byte for byte as it is written.
bool dos_name_as_stored(const char *name);

// True when DOS refuses to create the name at all: any fault but a part longer than
// 8.3 allows, which DOS cuts to fit instead (MKDIR VERYLONGNAME makes VERYLONG).
bool dos_name_refused(const char *name);

// True when the name's part before its first dot, in any case, names one of the
// character devices DOS opens in place of a file in every directory: CON, PRN, AUX,
// NUL, CLOCK$, COM1 to COM9, LPT1 to LPT9.
bool dos_name_is_device(const char *name);

// ---- Paths -------------------------------------------------------------------------

enum {
    // The longest path DOS takes: 80 bytes with the NUL ("X:\", the 63 of the
    // directories, a backslash and an 8.3 name), as Borland's MAXPATH has it.
    dos_path_max_length = 79,
    dos_path_max_component = 65,  // longest directory name in a destination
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

// Characters the directory part of a path takes (after "X:" and one leading
// backslash, without a trailing backslash): what DOS's current directory holds once
// it is made current. A relative path is measured alone: the current directory it
// starts from only adds.
int dos_path_directories_length(const char *path);

}  // namespace vexo

#endif
