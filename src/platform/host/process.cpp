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
#include "platform/host/internal.h"
#include "platform/mz.h"

namespace vexo {

namespace host {
namespace {
std::function<int(const std::string &)> exec_stub;
void (*exec_cleanup)() = nullptr;  // the terminal's restore, once it was started
}  // namespace

void register_exec_cleanup(void (*cleanup)()) { exec_cleanup = cleanup; }

void set_exec_stub(std::function<int(const std::string &)> stub) { exec_stub = std::move(stub); }

void before_exec() {
    if (exec_cleanup) exec_cleanup();
}
}  // namespace host

// Runs `path` from the current DOS directory (no search path), in place of this
// process, with only arg0 as its argument: the child's exit status becomes ours.
// A file that is missing or cannot be run gives -1 with nothing changed.
int16_t execl(const char *path, const char *arg0, ...) {
    host::resolved_path r;
    struct stat st;
    if (!host::resolve(path, &r) || stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        access(r.host.c_str(), X_OK) != 0)
        return -1;
    if (host::exec_stub) return (int16_t)host::exec_stub(r.host);
    // The program starts in the DOS current directory: the destination.
    std::string here = host::host_path(".");
    if (here.empty() || ::chdir(here.c_str()) != 0) return -1;
    host::before_exec();
    char *const argv[] = {const_cast<char *>(arg0 ? arg0 : path), nullptr};
    execv(r.host.c_str(), argv);
    // The installer does not report this; on Linux the user would otherwise never learn
    // why nothing started. A DOS program (MZ) is the usual reason.
    int error = errno;
    uint8_t magic[2] = {0, 0};
    int fd = ::open(r.host.c_str(), O_RDONLY);
    bool dos_program = fd >= 0 && ::read(fd, magic, 2) == 2 && mz_signature_ok(magic);
    if (fd >= 0) ::close(fd);
    fprintf(stderr, "vexo-setup: %s could not be started: %s%s\n", path, strerror(error),
            dos_program ? " (it is a DOS program, which does not run on Linux)" : "");
    return -1;
}

void exit(int16_t status) { ::exit(status); }

}  // namespace vexo
