// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The names and paths that go into an installer: DOS 8.3 file names, the default
// directory, and DOS dates and times.
#ifndef MKINSTALL_NAMES_H
#define MKINSTALL_NAMES_H

#include <stdint.h>
#include <time.h>

#include <string>

namespace mkinstall {

// `text` with a to z in capitals and every other byte as it is, as DOS does.
std::string ascii_upper(std::string text);

// The upper-case DOS 8.3 name for a host file name; "" with *why set when it has none.
std::string dos_name(const std::string &host_name, std::string *why);

// "" when a record's 13-byte name field passes the installer's check (the payload's
// record_name_valid), else why not: no NUL within the field, no DOS 8.3 name, or one
// not in capitals.
std::string record_name_problem(const char *field);

// A valid DOS 8.3 name made from a host file name that has none (capitals, characters
// DOS refuses left out, the name cut to 8 and the last extension to 3, a device's name
// given a trailing '_'); "" when nothing of it is left. Unique only by itself.
std::string suggest_dos_name(const std::string &host_name);

// "" when `dir` is a default directory the installer can prepare and edit (each of its
// directories a name DOS takes: 8.3, no device), else why not.
std::string default_dir_problem(const std::string &dir);

// "" when the default directory `dir` leaves room for the folder `deepest` (a path
// beneath it; "" for none) to be made current, else why not: DOS keeps at most 63
// characters of a current directory after the drive and the first backslash.
std::string default_dir_room_problem(const std::string &dir, const std::string &deepest);

// A DOS date and time (two-second steps) of `when` as local time, or in UTC when `utc`,
// kept within 1980-2107; *clamped is set when `when` lay outside that range.
struct dos_stamp {
    uint16_t time;
    uint16_t date;
};
dos_stamp dos_stamp_of(time_t when, bool utc, bool *clamped);

// The DOS date and time written "YYYY-MM-DD HH:MM:SS" (or with a 'T' for the blank, or
// the date alone, for midnight), odd seconds rounded down; false with *why set when it
// is no such date or lies outside 1980-2107.
bool parse_stamp(const std::string &text, dos_stamp *stamp, std::string *why);

// "" when a DOS time and date hold a real month, day, hour, minute and second, else
// which field is out of range (DOS's own stamps never are).
std::string stamp_problem(uint16_t time, uint16_t date);

// "YYYY-MM-DD HH:MM:SS" of a DOS date and time; with `separator` 'T', ISO 8601's form.
std::string format_stamp(uint16_t time, uint16_t date, char separator = ' ');

// A record name or other raw bytes, printable: bytes outside ASCII 32-126 as \xNN.
std::string printable(const char *bytes, size_t size);

}  // namespace mkinstall

#endif
