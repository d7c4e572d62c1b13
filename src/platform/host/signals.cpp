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

#include <atomic>
#include <string>

#include "platform/host/host.h"
#include "platform/host/internal_signals.h"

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

// The files being written: each note's descriptor (-1: a free note), its folder (held
// open) and its name. The folder and the name are set before the descriptor and
// cleared after it, so that the handler never reads them half made. The folder is
// closed with the note only where it is the note's own (the drive map's folder index
// lends its handles). Mostly one file is noted; the files whose writes go behind
// (write_behind.cpp) stay noted until the writer thread has closed them, and that
// thread ends their notes, hence the atomics.
struct note {
    std::atomic<int> fd{-1};
    int folder = -1;
    std::atomic<bool> owns_folder{false};
    unsigned long serial = 0;  // the order of the notes, for take_over_folder
    char name[NAME_MAX + 1];
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler reads the notes");
note notes[files_noted_most];
unsigned long notes_made = 0;

// Async-signal-safe: removes a noted file, if its name is still that file.
void remove_noted(const note &n, int fd) {
    struct stat open_file, named;
    if (fstat(fd, &open_file) == 0 && fstatat(n.folder, n.name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino)
        unlinkat(n.folder, n.name, 0);
}

// Ends a note; its folder is closed by whichever of the note's end and a take-over
// (on another thread) comes second.
void end_note(note &n) {
    n.fd.store(-1);
    if (n.owns_folder.exchange(false)) ::close(n.folder);
}

note *note_of(int fd) {
    if (fd < 0) return nullptr;
    for (note &n : notes)
        if (n.fd.load() == fd) return &n;
    return nullptr;
}

// Async-signal-safe: removes every file being written.
void remove_files_being_written() {
    for (note &n : notes) {
        int fd = n.fd.load();
        if (fd == -1) continue;
        remove_noted(n, fd);
        n.fd.store(-1);
    }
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
    remove_files_being_written();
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
    file_written(fd);
    note *free_note = nullptr, *oldest = &notes[0];
    for (note &n : notes) {
        if (n.fd.load() == -1) {
            free_note = &n;
            break;
        }
        if (n.serial < oldest->serial) oldest = &n;
    }
    // With every note in use (files created and never closed), the oldest is let go.
    if (!free_note) end_note(*oldest);
    note &n = free_note ? *free_note : *oldest;
    memcpy(n.name, name, length + 1);
    n.folder = folder;
    n.owns_folder.store(owns_folder);
    n.serial = ++notes_made;
    n.fd.store(fd);
}

void note_file_being_written(int fd, const std::string &host_path) {
    size_t slash = host_path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
    int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
        note_file_being_written(fd, dir, host_path.c_str() + (slash == std::string::npos ? 0 : slash + 1), true);
}

void file_written(int fd) {
    if (note *n = note_of(fd)) end_note(*n);
}

void remove_file_written(int fd) {
    note *n = note_of(fd);
    if (!n) return;
    remove_noted(*n, fd);
    end_note(*n);
}

// The newest note that uses the folder takes it: the notes of one folder end in the
// order they were made (the writer thread takes files in turn).
bool take_over_folder(int folder) {
    note *newest = nullptr;
    for (note &n : notes)
        if (n.fd.load() != -1 && n.folder == folder && !n.owns_folder.load() && (!newest || n.serial > newest->serial))
            newest = &n;
    if (!newest) return false;
    newest->owns_folder.store(true);
    // Ended meanwhile by the writer thread, before it could see the folder was its own.
    if (newest->fd.load() == -1 && newest->owns_folder.exchange(false)) ::close(folder);
    return true;
}

}  // namespace host
}  // namespace vexo
