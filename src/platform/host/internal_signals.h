// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The ending signals and the files being written (signals.cpp).
#ifndef VEXO_PLATFORM_HOST_INTERNAL_SIGNALS_H
#define VEXO_PLATFORM_HOST_INTERNAL_SIGNALS_H

namespace vexo {
namespace host {

// From now on SIGINT, SIGTERM, SIGHUP and SIGQUIT run `cleanup` (async-signal-safe, or
// null), remove the file being written and end the program by the signal.
// `even_ignored`: also those ignored until now; otherwise only those that have their
// default action are caught.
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

}  // namespace host
}  // namespace vexo

#endif
