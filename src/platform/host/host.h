// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The Linux back end's own controls, for the programs that host the installer's code
// (vexo-setup, mkinstall): the drive map, the files being written (removed when a
// signal ends the program, or written behind by a second thread), the rule for names
// that exist already, the terminal, and the check for a DOS program. Not part of the
// installer's code. What tests drive the back end with is in platform/host/test_hooks.h.
#ifndef VEXO_PLATFORM_HOST_HOST_H
#define VEXO_PLATFORM_HOST_HOST_H

#include <sys/stat.h>

#include <string>
#include <vector>

namespace vexo {
namespace host {

// ---- Drive map -------------------------------------------------------------------
// Maps DOS drive letter (A-Z, either case) to an existing host directory; its current
// directory becomes its root. Returns false with a message when dir is no directory.
bool map_drive(char letter, const std::string &dir, std::string *error);
// Forgets every mapping; no drive is current until set_current_drive.
void clear_drives();
// Makes drive (0 is A) current when it is mapped.
void set_current_drive(int drive);
// The host path a DOS path names (matched case-insensitively against existing names),
// or "" when it names no mapped drive.
std::string host_path(const char *dos_path);
// The DOS path ("C:\DIR\FILE") of an existing host file that lies inside a mapped
// drive, or "" when none holds it.
std::string dos_path_of(const std::string &host_file);
// Lets _open("name") open host_file directly: how the installer finds its own file
// when that lies outside every mapped drive.
void alias_file(const std::string &dos_name, const std::string &host_file);
// Notes the file at `dos_path` (a drive's or an alias's), the installer's own path that
// the start-up hands to the entry as argv[0], as the file that _creat never creates a
// file over, under any of its names; until clear_drives. The start-up notes it once the
// drives are mapped, as the DOS start-up code does with DOS's program path.
void note_own_file(const char *dos_path);
// The current drive's current directory as a DOS path ("C:\GAMES\VEXO").
std::string current_dos_directory();
// Lets go of what the drive map keeps of the folders it looked in (their names, their
// handles, the kernel's watches on them) once no file is to be made for a while, as
// at an extraction's end, so that the program's exit does not wait for the kernel to
// free the watches. A folder looked in again is read again.
void forget_folder_names();
// For a program that makes a tree in one short run (mkinstall's extraction): the
// index of the folders' names follows this program's own changes to them, with no
// reports from the kernel (none to read before each look, none to free at the exit),
// so that another program's change to those folders meanwhile is not seen by it (a
// name made there in another case, a folder moved away), as tar would not see it.
// Files are still made exclusively and never through a link, and an existing name is
// still looked at before it is replaced. Off by default; before the first look.
void index_own_changes_only(bool on);
// ---- Files being written ---------------------------------------------------------
// A file being written is removed when a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
// ends the program before it is done; the program then ends by that signal. _creat
// notes its files itself, _close forgets them. A host tool that creates a file by its
// host path holds the signals from before the creation until the file is noted
// (true), then lets them through again (false).
void hold_ending_signals(bool hold);
// Notes `fd`, just created at `host_path`, as the file being written.
void note_file_being_written(int fd, const std::string &host_path);
// The file of `fd` is done with (called before it is closed): no signal removes it.
void file_written(int fd);
// Lets a second thread write the files _creat makes while the caller goes on
// (mkinstall's extraction): their writes, their date and their close, in turn, so
// that the system's time for a file overlaps the decoding of the next. _close then
// returns before the file is closed: a file that fails behind the caller is removed
// and told by files_failed_behind. Off by default: the installer's programs stay on
// one thread. Turning it off waits for the files taken.
void set_write_behind(bool on);
// A file written behind that failed, removed: the DOS path it was created by, and
// the error of the write, date or close that failed.
struct file_failed_behind {
    std::string path;
    int error;
};
// The files that failed behind since the last call; with `wait`, once every file
// taken is done with.
std::vector<file_failed_behind> files_failed_behind(bool wait);

// ---- Existing names --------------------------------------------------------------
// Asked by _creat, with the name's lstat, only when a name it is to create a file as
// already exists (the creation is tried exclusively first): false keeps the name as it
// is and fails the creation (errno EEXIST). Null, the default: the back end's own rule
// alone (a file or a link is replaced, anything else kept), which applies after this
// one too. `context` is handed to the rule.
typedef bool (*replace_rule)(const struct stat &existing, void *context);
void set_replace_rule(replace_rule rule, void *context);

// ---- Terminal --------------------------------------------------------------------
// The terminal starts at the first console use and needs one of at least 80 x 25.
// Restores the terminal if it was started (also done at exit and on signals).
void terminal_stop();

// ---- Process ---------------------------------------------------------------------
// True when the host file starts with a DOS program's signature, MZ or ZM.
bool is_dos_program(const std::string &host_file);

}  // namespace host
}  // namespace vexo

#endif
