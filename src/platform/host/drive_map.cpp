// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// DOS drives over host directories: each mapped drive has a root folder, held open,
// and its own current directory. DOS paths take \ or / as separators, match existing
// names without regard to case (folder_names.cpp) and never climb above their drive's
// root. Every file and directory of a drive is reached from the root's handle by the
// kernel's own means, so that no link inside the folder leads out of it.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/host/host.h"
#include "platform/host/internal_drive_map.h"
#include "platform/host/internal_folder_names.h"
#include "platform/host/test_hooks.h"

namespace vexo {
namespace host {

namespace {

struct drive_entry {
    bool mapped = false;
    std::string root;                    // canonical host folder of the drive's root
    int root_fd = -1;                    // that folder, open (O_PATH)
    std::vector<std::string> directory;  // current directory, component by component
};

drive_entry drives[dos_drive_count];
int current = -1;
std::map<std::string, std::string> aliases;  // upper-case DOS name -> host file
std::map<std::string, int> memory_files;     // upper-case DOS name -> its memfd
bool walk_only = false;  // openat2 is missing (older kernels) or switched off by a test
// The installer's own file, as it was at start: its device and inode.
bool own_known = false;
dev_t own_device;
ino_t own_inode;

// The fallback for kernels without openat2: one directory handle after another, no
// link followed anywhere along the path (stricter than RESOLVE_BENEATH, which follows
// links that stay inside).
int walk_beneath(int root, const std::string &relative, int flags, mode_t mode) {
    int dir = fcntl(root, F_DUPFD_CLOEXEC, 0);
    size_t at = 0;
    for (size_t end; dir >= 0 && (end = relative.find('/', at)) != std::string::npos; at = end + 1) {
        int next = openat(dir, relative.substr(at, end - at).c_str(),
                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    if (dir < 0) return -1;
    const char *last = relative.empty() ? "." : relative.c_str() + at;
    int fd = openat(dir, last, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    int error = errno;
    ::close(dir);
    errno = error;
    return fd;
}

std::string join(const std::string &root, const std::vector<std::string> &parts, char sep) {
    std::string path = sep == '/' ? root : std::string();
    for (auto &part : parts) path += sep + part;
    if (sep != '/' && path.empty()) path = "\\";
    return path;
}

// The parts as a path relative to the drive's root: "A/B", "" for the root.
std::string relative_of(const std::vector<std::string> &parts) {
    std::string path = join("", parts, '/');
    return path.empty() ? path : path.substr(1);
}

}  // namespace

bool map_drive(char letter, const std::string &dir, std::string *error) {
    int d = dos_drive_number(letter);
    if (d < 0 || d >= dos_drive_count) {
        *error = std::string("'") + letter + "' is no drive letter (A to Z)";
        return false;
    }
    char real[PATH_MAX];
    int fd = realpath(dir.c_str(), real) ? open(real, O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0) {
        *error = "'" + dir + "' is not a directory";
        return false;
    }
    if (drives[d].root_fd >= 0) ::close(drives[d].root_fd);
    forget_folders(d);
    drives[d].mapped = true;
    drives[d].root = real;
    drives[d].root_fd = fd;
    drives[d].directory.clear();
    if (current < 0) current = d;
    return true;
}

void clear_drives() {
    for (auto &d : drives) {
        if (d.root_fd >= 0) ::close(d.root_fd);
        d = drive_entry();
    }
    current = -1;
    forget_folders(-1);
    aliases.clear();
    for (auto &m : memory_files) ::close(m.second);
    memory_files.clear();
    own_known = false;  // its inode may be another file's once the drives are gone
}

void set_current_drive(int drive) {
    if (drive_mapped(drive)) current = drive;
}

int current_drive() { return current; }
bool drive_mapped(int drive) { return drive >= 0 && drive < dos_drive_count && drives[drive].mapped; }
int drive_root_fd(int drive) { return drive_mapped(drive) ? drives[drive].root_fd : -1; }
void resolve_by_walk(bool walk) { walk_only = walk; }

// RESOLVE_BENEATH refuses every path that would leave the root: "..", absolute
// names, and links that point outside (or are absolute).
int open_beneath(int drive, const std::string &relative, int flags, mode_t mode) {
    if (!drive_mapped(drive)) {
        errno = ENOENT;
        return -1;
    }
    int root = drives[drive].root_fd;
    if (!walk_only) {
        struct open_how how = {};
        how.flags = (uint64_t)(flags | O_CLOEXEC);
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        long fd = syscall(SYS_openat2, root, relative.empty() ? "." : relative.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != ENOSYS) return (int)fd;
        walk_only = true;
    }
    return walk_beneath(root, relative, flags, mode);
}

bool stat_beneath(const resolved_path &r, int flags, struct stat *st) {
    int fd = open_beneath(r.drive, r.relative, O_PATH | flags);
    bool found = fd >= 0 && fstat(fd, st) == 0;
    if (fd >= 0) ::close(fd);
    return found;
}

int open_parent(const char *dos_path, std::string *name) {
    resolved_path r;
    return resolve(dos_path, &r) ? open_parent(r, name) : -1;
}

namespace {

// open_parent, and parent_folder where `may_lend`.
int parent_of(const resolved_path &r, std::string *name, bool *lent, bool may_lend) {
    const std::string &relative = r.relative;
    size_t slash = relative.rfind('/');
    *name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    *lent = false;
    if (name->empty()) {
        errno = EEXIST;  // the root itself
        return -1;
    }
    std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
    int held = may_lend ? indexed_folder_handle(r.drive, folder) : -1;
    *lent = held >= 0;
    return held >= 0 ? held : open_beneath(r.drive, folder, O_PATH | O_DIRECTORY);
}

}  // namespace

int open_parent(const resolved_path &r, std::string *name) {
    bool lent;
    return parent_of(r, name, &lent, false);
}

int parent_folder(const resolved_path &r, std::string *name, bool *lent) { return parent_of(r, name, lent, true); }

bool resolve(const char *dos_path, resolved_path *out) {
    std::string path = dos_path ? dos_path : "";
    if (path.empty()) return false;
    int drive = current;
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') {
        drive = dos_drive_number(path[0]);
        at = 2;
    }
    if (!drive_mapped(drive)) return false;
    take_folder_reports();
    std::vector<std::string> parts;
    if (at < path.size() && (path[at] == '\\' || path[at] == '/')) ++at;  // from the root
    else parts = drives[drive].directory;
    std::string root = drives[drive].root;
    while (at <= path.size()) {
        size_t end = path.find_first_of("\\/", at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {  // never above the drive's root
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(name_in_folder(drive, relative_of(parts), part));
    }
    out->drive = drive;
    out->dos = join(root, parts, '\\');
    out->relative = relative_of(parts);
    out->host = join(root, parts, '/');
    return true;
}

bool set_current_directory(int drive, const std::string &dos_dir) {
    if (!drive_mapped(drive)) return false;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < dos_dir.size()) {
        size_t end = dos_dir.find('\\', at);
        if (end == std::string::npos) end = dos_dir.size();
        if (end > at) parts.push_back(dos_dir.substr(at, end - at));
        at = end + 1;
    }
    drives[drive].directory = parts;
    return true;
}

std::string host_path(const char *dos_path) {
    resolved_path r;
    return resolve(dos_path, &r) ? r.host : "";
}

std::string dos_path_of(const std::string &host_file) {
    char real[PATH_MAX];
    if (!realpath(host_file.c_str(), real)) return "";
    std::string file = real;
    for (int d = 0; d < dos_drive_count; ++d) {
        if (!drives[d].mapped) continue;
        std::string root = drives[d].root == "/" ? "" : drives[d].root;
        if (file.compare(0, root.size() + 1, root + "/") != 0) continue;
        std::string rest = file.substr(root.size());
        for (auto &c : rest)
            if (c == '/') c = '\\';
        return std::string(1, dos_drive_letter(d)) + ":" + rest;
    }
    return "";
}

void alias_file(const std::string &dos_name, const std::string &host_file) {
    aliases[capitals(dos_name)] = host_file;
}

bool memory_file(const std::string &dos_name, const void *data, size_t size) {
    int fd = memfd_create("vexo-memory-file", MFD_CLOEXEC);
    if (fd < 0) return false;
    const char *at = static_cast<const char *>(data);
    for (size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, at + done, size - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += (size_t)n;
    }
    std::string name = capitals(dos_name);
    auto old = memory_files.find(name);
    if (old != memory_files.end()) ::close(old->second);
    memory_files[name] = fd;
    aliases[name] = "/proc/self/fd/" + std::to_string(fd);  // each open reads from the start
    return true;
}

// The aliased host file for a DOS name, or "".
std::string aliased(const char *dos_name) {
    auto it = aliases.find(capitals(dos_name ? dos_name : ""));
    return it == aliases.end() ? "" : it->second;
}

// Found as _open would open it: an aliased host file, or beneath its drive's root.
void note_own_file(const char *dos_path) {
    std::string file = aliased(dos_path);
    resolved_path r;
    struct stat st = {};
    own_known = !file.empty() ? ::stat(file.c_str(), &st) == 0
                              : resolve(dos_path, &r) && stat_beneath(r, 0, &st);
    own_device = st.st_dev;
    own_inode = st.st_ino;
}

bool is_own_file(const struct stat &st) {
    return own_known && st.st_dev == own_device && st.st_ino == own_inode;
}

std::string current_directory_of(int drive) {
    if (!drive_mapped(drive)) return "";
    std::string dir = join("", drives[drive].directory, '\\');
    return dir == "\\" ? "" : dir.substr(1);
}

std::string current_dos_directory() {
    if (!drive_mapped(current)) return "";
    return std::string(1, dos_drive_letter(current)) + ":" + join("", drives[current].directory, '\\');
}

}  // namespace host
}  // namespace vexo
