// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The drive map's seams for the other units of the host back end (drive_map.cpp):
// DOS paths resolved to host files beneath a drive's root, and the current drive.
#ifndef VEXO_PLATFORM_HOST_INTERNAL_DRIVE_MAP_H
#define VEXO_PLATFORM_HOST_INTERNAL_DRIVE_MAP_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace vexo {
namespace host {

// A DOS path resolved against the drive map.
struct resolved_path {
    int drive;          // 0 is A
    std::string dos;       // "\DIR\NAME" within the drive, existing names in their case
    std::string relative;  // "DIR/NAME" below the drive's root folder, "" for the root
    std::string host;      // the host path it names (for messages and execv, never opened)
};
// Resolves a DOS path; false when its drive is not mapped or the path is empty.
bool resolve(const char *dos_path, resolved_path *out);
// The DOS path of a directory of `drive` ("\A\B") made current; false when unmapped.
bool set_current_directory(int drive, const std::string &dos_dir);
int current_drive();
// The current directory of `drive` as DOS gives it: "A\B", "" at the root.
std::string current_directory_of(int drive);
// The host file aliased to a DOS name (alias_file), or "".
std::string aliased(const char *dos_name);
bool drive_mapped(int drive);
// The drive's root folder, held open (O_PATH), or -1 when unmapped.
int drive_root_fd(int drive);
// Opens `relative` below the root of `drive` (open(2) flags and mode), never reaching
// outside the root's folder: -1 with errno when the path or a link would lead out.
int open_beneath(int drive, const std::string &relative, int flags, mode_t mode = 0);
// The status of `r`'s file found beneath its drive's root (O_PATH and `flags`, such as
// O_NOFOLLOW or O_DIRECTORY); false when there is none or it lies outside.
bool stat_beneath(const resolved_path &r, int flags, struct stat *st);
// Whether `st` is the status of the installer's own file (note_own_file), reached by
// any of its names.
bool is_own_file(const struct stat &st);
// The folder that holds the DOS path's last name, opened beneath its drive's root
// (O_PATH), and that name in *name; -1 for an unmapped drive or the root itself.
int open_parent(const char *dos_path, std::string *name);
int open_parent(const resolved_path &r, std::string *name);
// The same, but where the folder index holds the folder open, its handle, lent
// (*lent true: not to be closed, and good until the next resolve).
int parent_folder(const resolved_path &r, std::string *name, bool *lent);

}  // namespace host
}  // namespace vexo

#endif
