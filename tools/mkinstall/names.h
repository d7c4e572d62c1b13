// The names and paths that go into an installer: DOS 8.3 file names, the default
// directory, and DOS dates and times.
#ifndef MKINSTALL_NAMES_H
#define MKINSTALL_NAMES_H

#include <stdint.h>
#include <time.h>

#include <string>

namespace mkinstall {

// The upper-case DOS 8.3 name for a host file name; "" with *why set when it has none.
std::string dos_name(const std::string &host_name, std::string *why);

// "" when `dir` is a default directory the installer can prepare and edit, else why not.
std::string default_dir_problem(const std::string &dir);

// "" when every directory name in `dir` is one DOS can create (a valid 8.3 name, no
// device), else the first that is not, quoted, and why: such a directory passes the
// installer's preparation but DOS may refuse to make it, so the build only warns.
std::string default_dir_warning(const std::string &dir);

// A DOS date and time (local time, two-second steps), kept within 1980-2107; *clamped
// is set when `when` lay outside that range.
struct dos_stamp {
    uint16_t time;
    uint16_t date;
};
dos_stamp dos_stamp_of(time_t when, bool *clamped);

// "" when a DOS time and date hold a real month, day, hour, minute and second, else
// which field is out of range (DOS's own stamps never are).
std::string stamp_problem(uint16_t time, uint16_t date);

// "YYYY-MM-DD HH:MM:SS" of a DOS date and time.
std::string format_stamp(uint16_t time, uint16_t date);

// A record name or other raw bytes, printable: bytes outside ASCII 32-126 as \xNN.
std::string printable(const char *bytes, size_t size);

}  // namespace mkinstall

#endif
