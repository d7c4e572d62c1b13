// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// How a signal ends the program: the terminal given back where one is in use, the
// file being written removed (by its folder's handle and its name), then the end the
// signal's default action gives (128 + the signal, as the shell shows it).
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/host.h"
#include "platform/host/internal.h"

namespace vexo {
namespace host {

namespace {

const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
void (*signal_cleanup)() = nullptr;  // async-signal-safe: the terminal's restore
bool caught = false;
sigset_t mask_before_hold;
// While the signals are held once they are caught, the handler only notes the first
// that came (held_signal), and the end of the hold ends the program by it: no system
// call for each file created. Before they are caught, the process's mask holds them.
volatile sig_atomic_t holding = 0, held_signal = 0;
bool masked = false;

// The file being written: its descriptor (-1: none), its folder (held open) and its
// name. The folder and the name are set before the descriptor and cleared after it,
// so that the handler never reads them half made. The folder is closed with the note
// only where it is the note's own (the drive map's folder index lends its handles).
volatile sig_atomic_t pending_fd = -1;
int pending_folder = -1;
bool pending_owns_folder = false;
char pending_name[NAME_MAX + 1];

// Async-signal-safe: removes the file being written, if its name is still that file.
void remove_file_being_written() {
    int fd = pending_fd;
    if (fd == -1) return;
    struct stat open_file, named;
    if (fstat(fd, &open_file) == 0 && fstatat(pending_folder, pending_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino)
        unlinkat(pending_folder, pending_name, 0);
    pending_fd = -1;
}

void on_ending_signal(int sig) {
    if (holding) {
        if (!held_signal) held_signal = sig;
        return;
    }
    if (signal_cleanup) signal_cleanup();
    end_by_signal(sig);
}

// The ending signals as a set.
sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : ending_signals) sigaddset(&set, sig);
    return set;
}

}  // namespace

void catch_ending_signals(void (*cleanup)(), bool even_ignored) {
    signal_cleanup = cleanup;
    struct sigaction action = {};
    action.sa_handler = on_ending_signal;
    action.sa_flags = SA_RESTART;
    action.sa_mask = ending_set();  // a second signal waits for the first one's end
    for (int sig : ending_signals) {
        struct sigaction old;
        sigaction(sig, nullptr, &old);
        if (even_ignored || old.sa_handler == SIG_DFL) sigaction(sig, &action, nullptr);
    }
    caught = true;
}

[[noreturn]] void end_by_signal(int sig) {
    remove_file_being_written();
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void hold_ending_signals(bool hold) {
    if (hold && caught) {
        holding = 1;
    } else if (hold) {
        sigset_t set = ending_set();
        sigprocmask(SIG_BLOCK, &set, &mask_before_hold);
        masked = true;
    } else if (masked) {
        masked = false;
        sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
    } else {
        holding = 0;
        if (held_signal) on_ending_signal(held_signal);
    }
}

void note_file_being_written(int fd, int folder, const char *name, bool owns_folder) {
    size_t length = strlen(name);
    if (fd < 0 || length > NAME_MAX) {
        if (owns_folder) ::close(folder);
        return;
    }
    // A program that has not caught the signals itself gets the removal, unless it
    // was started with a signal ignored: that stays ignored.
    if (!caught) catch_ending_signals(nullptr, false);
    if (pending_fd != -1) file_written(pending_fd);
    memcpy(pending_name, name, length + 1);
    pending_folder = folder;
    pending_owns_folder = owns_folder;
    pending_fd = fd;
}

void note_file_being_written(int fd, const std::string &host_path) {
    size_t slash = host_path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
    int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
        note_file_being_written(fd, dir, host_path.c_str() + (slash == std::string::npos ? 0 : slash + 1), true);
}

void file_written(int fd) {
    if (fd < 0 || pending_fd != fd) return;
    pending_fd = -1;
    if (pending_owns_folder) ::close(pending_folder);
    pending_folder = -1;
}

bool take_over_folder(int folder) {
    if (pending_fd == -1 || pending_folder != folder || pending_owns_folder) return false;
    pending_owns_folder = true;
    return true;
}

}  // namespace host
}  // namespace vexo
