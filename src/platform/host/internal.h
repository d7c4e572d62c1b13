// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Pieces the host back end's files share among themselves.
#ifndef VEXO_PLATFORM_HOST_INTERNAL_H
#define VEXO_PLATFORM_HOST_INTERNAL_H

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <string>

namespace vexo {
namespace host {

// `s` in DOS's capitals: a to z only, as DOS's own toupper.
inline std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return s;
}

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

// Folder names (folder_names.cpp). The name in folder `relative` of `drive` that
// equals `name` ignoring case, the exact one first; when none exists, `name` in
// capitals, as DOS creates every name.
std::string name_in_folder(int drive, const std::string &relative, const std::string &name);
// Takes in what changed in the folders looked at so far: before each resolve.
void take_folder_reports();
// The handle of folder `relative` of `drive` that its index holds open (opened
// beneath the drive's root when it was read; the index lets go of it when the folder
// or one above it is moved or removed), or -1 where the folder has no index.
int indexed_folder_handle(int drive, const std::string &relative);
// Forgets the names of `drive`'s folders (-1: of every drive).
void forget_folders(int drive);

// Checks that standard input and output are a terminal that TERM names, that can
// place the cursor and shows at least 80 x 25; false with a message naming TERM
// otherwise.
bool terminal_usable(std::string *error);
// Terminfo's entry for TERM's terminal on standard output (terminfo.cpp): false when
// there is none; else whether it can place the cursor, and its size, which ncurses
// takes from the terminal itself where it can (window size, LINES, COLUMNS).
bool terminfo_screen(bool *places_cursor, int *width, int *height);
// Console: true while tests drive it (no terminal).
bool headless();
// Empties the key script and forgets the key hook (keys.cpp).
void reset_keys();
// Empties the sound log, forgets the delay hook and sets the virtual clock to 0.
void reset_clock();
// Notes a speaker or bell event (hz > 0 on, 0 off, -1 bell) in the sound log.
void record_sound(int hz);
// Terminal (tty.cpp): start (exits with status 2 when unusable), draw the cells and
// the cursor, read a key (blocking, or -1 when none waits), ring the bell.
void terminal_start();
bool terminal_started();
void terminal_draw();
int terminal_key(bool wait, bool *is_function_key);
void terminal_bell();
// Cells (screen.cpp): draws the terminal when output has waited long enough; the
// terminal notes each draw. The hardware cursor's shape (0 hidden, 2 underline), for
// the terminal's drawing (its place and the cells are platform/screen.h's).
void draw_if_due();
void note_drawn();
int cursor_shape();
// DOS file transfers (_read, _write) call `hook` each time (null: none), so that
// output waiting during a long copy is drawn.
void set_transfer_hook(void (*hook)());
// Keys (keys.cpp): a terminal key to the BIOS key word, 0 when it has none.
uint16_t key_word_for_terminal(int key, bool is_function_key);
// Alt with a letter or digit (the terminal sends Esc, then the key) as the BIOS word
// of its extended key, 0 for any other key.
uint16_t alt_key_word(int key);
// Runs the registered clean-up (the terminal's restore; the DOS services do not
// depend on the console) before the process is replaced.
void before_exec();
void register_exec_cleanup(void (*cleanup)());
// The ending signals (signals.cpp): from now on SIGINT, SIGTERM, SIGHUP and SIGQUIT
// run `cleanup` (async-signal-safe, or null), remove the file being written and end
// the program by the signal. `even_ignored`: also those ignored until now; otherwise
// only those that have their default action are caught.
void catch_ending_signals(void (*cleanup)(), bool even_ignored);
// Removes the file being written and ends the process by `sig` as its default action
// would, even where it was blocked or ignored before (async-signal-safe).
[[noreturn]] void end_by_signal(int sig);
// Notes `fd`, just created as `name` in `folder` (an open folder, which the note
// closes once the file is done with where it `owns_folder`), as a file being
// written. At most files_noted_most files are noted at once (the writes behind keep
// below it); a note beyond that lets the oldest go.
enum { files_noted_most = 64 };
void note_file_being_written(int fd, int folder, const char *name, bool owns_folder);
// Removes the noted file of `fd` (still open), if its name is still that file, and
// ends its note.
void remove_file_written(int fd);
// A lent folder handle its lender lets go of: true when a note of a file being
// written uses it, and from now on closes it; false when the lender closes it.
bool take_over_folder(int folder);
// Sets a file's modification time, leaving its access time (files.cpp): 0, or -1
// with errno.
int set_modification_time(int fd, time_t when);
// Writes behind (write_behind.cpp), for the files _creat made while they are on
// (begin_behind, with the DOS path the file was created by): a write taken for the
// writer thread returns the count taken (0 once a write behind on `fd` failed); a
// date or a close taken returns 0. Each returns -2 for a file whose writes are not
// behind: the caller does it at once.
void begin_behind(int fd, const char *path);
int write_behind(int fd, const void *buffer, size_t count);
int date_behind(int fd, time_t when);
int close_behind(int fd);
// Waits until everything taken for `fd` is done: 0, or -1 with errno when a write
// failed. Before anything else is done with the handle.
int settle_writes(int fd);
// Code page 437 character to Unicode, and back (0 when there is none).
uint32_t cp437_to_unicode(uint8_t c);
uint8_t unicode_to_cp437(uint32_t u);

}  // namespace host
}  // namespace vexo

#endif
