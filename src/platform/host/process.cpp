// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Process routines: execl of a program in the current DOS directory, with a stand-in
// for tests, and exit.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/internal_drive_map.h"
#include "platform/host/internal_process.h"
#include "platform/host/test_hooks.h"
#include "platform/mz.h"

namespace vexo {

namespace host {
namespace {
std::function<int(const std::string &)> exec_stub;
void (*exec_cleanup)() = nullptr;  // the terminal's restore, once it was started
}  // namespace

void register_exec_cleanup(void (*cleanup)()) { exec_cleanup = cleanup; }

void set_exec_stub(std::function<int(const std::string &)> stub) { exec_stub = std::move(stub); }

// Runs the registered clean-up (the terminal's restore; the DOS services do not
// depend on the console) before the process is replaced.
static void before_exec() {
    if (exec_cleanup) exec_cleanup();
}

namespace {

// True when the resolved file lies inside its drive, is a regular file, and someone
// may run it.
bool program_beneath(const resolved_path &r) {
    struct stat st;
    return stat_beneath(r, 0, &st) && S_ISREG(st.st_mode) && (st.st_mode & 0111);
}

// True when the open file `fd` starts with a DOS program's signature (MZ or ZM);
// closes it.
bool starts_as_dos_program(int fd) {
    uint8_t magic[2] = {0, 0};
    bool read = fd >= 0 && ::read(fd, magic, 2) == 2;
    if (fd >= 0) ::close(fd);
    return read && mz_signature_ok(magic);
}

}  // namespace

bool is_dos_program(const std::string &host_file) {
    return starts_as_dos_program(::open(host_file.c_str(), O_RDONLY));
}

namespace {

// The same, for a file found beneath its drive's root.
bool is_dos_program_beneath(const resolved_path &r) {
    return starts_as_dos_program(open_beneath(r.drive, r.relative, O_RDONLY));
}

}  // namespace
}  // namespace host

// Runs `path` from the current DOS directory (no search path), in place of this
// process, with only arg0 as its argument: the child's exit status becomes ours.
// A file that is missing or cannot be run gives -1 with nothing changed. A DOS
// program is never handed to execv: Linux cannot run it, and where binfmt_misc hands
// DOS programs to vexo-setup, that would start vexo-setup on it.
int16_t execl(const char *path, const char *arg0, ...) {
    host::resolved_path r;
    if (!host::resolve(path, &r) || !host::program_beneath(r)) return -1;
    if (host::is_dos_program_beneath(r)) {
        // Said once the screen is restored, as the installer itself says nothing.
        host::before_exec();
        fprintf(stderr, "vexo-setup: %s is a DOS program, which cannot run here; run it under DOS\n", path);
        return -1;
    }
    if (host::exec_stub) return (int16_t)host::exec_stub(r.host);
    // The program starts in the DOS current directory: the destination.
    host::resolved_path here;
    int dir = host::resolve(".", &here) ? host::open_beneath(here.drive, here.relative, O_PATH | O_DIRECTORY) : -1;
    bool moved = dir >= 0 && fchdir(dir) == 0;
    if (dir >= 0) ::close(dir);
    if (!moved) return -1;
    host::before_exec();
    char *const argv[] = {const_cast<char *>(arg0 ? arg0 : path), nullptr};
    execv(r.host.c_str(), argv);
    // The installer does not report this; on Linux the user would otherwise never learn
    // why nothing started.
    fprintf(stderr, "vexo-setup: %s could not be started: %s\n", path, strerror(errno));
    return -1;
}

void exit(int16_t status) { ::exit(status); }

// Ctrl-C is SIGINT here, which ends vexo-setup with the terminal given back.
bool break_pressed(void) { return false; }

void take_pending_break(void) {}

}  // namespace vexo
