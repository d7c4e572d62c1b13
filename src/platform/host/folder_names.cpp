// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The names of the folders the drive map has looked in, by their upper-case form, so
// that finding a name in another case costs no read of the folder: each folder is read
// once, and from then on the kernel reports every name made, removed or renamed in it
// (inotify), ours and any other program's alike, and the index follows. A folder's
// modification time would tell of a change too, but not of one made within the same
// tick of the file system's clock as the last one the installer saw (on kernels
// without fine-grained stamps, every change during a quick copy): the reports have no
// such blind spot. Where the kernel will not report on a folder, or cannot know of
// every change (a network or FUSE file system, changed from elsewhere too), the folder
// is read at every look, as it always was. Each indexed folder stays open too, so that
// a file made in it costs no walk from the drive's root: the reports that keep the
// names true (the folder, or one above it, moved or removed) end its handle as well.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/internal_drive_map.h"
#include "platform/host/internal_folder_names.h"
#include "platform/host/internal_signals.h"
#include "platform/host/test_hooks.h"

namespace vexo {
namespace host {

namespace {

// What the index must hear of: names coming and going, and the folder itself going.
const uint32_t watched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                         IN_ONLYDIR;

struct folder {
    int watch;   // the kernel's watch on it (two folders of the map may be one host folder)
    int handle;  // the folder as it was read, held open for the files made in it (or -1)
    std::unordered_map<std::string, std::vector<std::string>> names;  // upper case -> its names
};

typedef std::pair<int, std::string> folder_key;  // drive, path below its root ("" for the root)
std::map<folder_key, folder> folders;
int reports = -1;  // the inotify handle; -1 before the first folder or when there is none
bool indexing = true;
bool own_changes_only = false;  // index_own_changes_only: no reports, the program's own changes

void add_name(folder *f, const std::string &name) {
    std::vector<std::string> &same = f->names[capitals(name)];
    for (const std::string &n : same)
        if (n == name) return;
    same.push_back(name);
}

void remove_name(folder *f, const std::string &name) {
    auto it = f->names.find(capitals(name));
    if (it == f->names.end()) return;
    std::vector<std::string> &same = it->second;
    for (size_t i = 0; i < same.size(); ++i) {
        if (same[i] != name) continue;
        same.erase(same.begin() + (long)i);
        break;
    }
    if (same.empty()) f->names.erase(it);
}

// Ends the kernel's watch unless another folder of the map is the same host folder.
void release_watch(int watch) {
    if (watch < 0) return;  // a folder indexed without reports
    for (auto &f : folders)
        if (f.second.watch == watch) return;
    inotify_rm_watch(reports, watch);
}

// Closes a folder's handle, unless the file being written in it still needs it.
void release_handle(int handle) {
    if (handle >= 0 && !take_over_folder(handle)) close(handle);
}

// Forgets a folder and every folder beneath it on its drive, which its path no longer
// reaches for sure.
void forget(const folder_key &key) {
    std::string prefix = key.second.empty() ? "" : key.second + "/";
    for (auto it = folders.begin(); it != folders.end();) {
        bool beneath = it->first.first == key.first &&
                       (it->first.second == key.second || it->first.second.compare(0, prefix.size(), prefix) == 0);
        if (!beneath) {
            ++it;
            continue;
        }
        int watch = it->second.watch, handle = it->second.handle;
        it = folders.erase(it);
        release_watch(watch);
        release_handle(handle);
    }
}

// Applies one report to every folder it concerns.
void apply(const struct inotify_event &event) {
    // A file just made (most reports: our own files) only adds its name.
    if (event.mask == IN_CREATE) {
        for (auto &f : folders)
            if (f.second.watch == event.wd) add_name(&f.second, event.name);
        return;
    }
    std::vector<folder_key> concerned;
    for (auto &f : folders)
        if (f.second.watch == event.wd) concerned.push_back(f.first);
    std::string name = event.len ? event.name : "";
    for (const folder_key &key : concerned) {
        auto it = folders.find(key);
        if (it == folders.end()) continue;  // gone with an earlier one
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
            forget(key);
            continue;
        }
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) add_name(&it->second, name);
        if (event.mask & (IN_DELETE | IN_MOVED_FROM)) remove_name(&it->second, name);
        // A folder of that name, and what lay beneath it, is another one now. (A file
        // just made had none: its folder went with the report of its removal.)
        forget({key.first, key.second.empty() ? name : key.second + "/" + name});
    }
}

// True for a file system that other machines or a user-space server may change
// without this kernel knowing.
bool changed_from_elsewhere(int fd) {
    static const unsigned long kinds[] = {NFS_SUPER_MAGIC,  SMB_SUPER_MAGIC, SMB2_SUPER_MAGIC, CIFS_SUPER_MAGIC,
                                          FUSE_SUPER_MAGIC, V9FS_MAGIC, CEPH_SUPER_MAGIC, AFS_SUPER_MAGIC};
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) return true;
    for (unsigned long kind : kinds)
        if ((unsigned long)fs.f_type == kind) return true;
    return false;
}

// Forgets every folder, its watch ended. The reports' handle stays open for folders
// indexed later, and the process's end closes it with no watch left: the kernel
// frees a watch after a grace period of its own (SRCU), and the close of a handle
// that still holds watches, or lost one just before, waits for that period (0 to
// 24 ms here), where a watch removed earlier is freed alongside the work that is
// still done. With `broken` (reports were lost or cannot be read) the handle is
// closed: its queue cannot be trusted.
void forget_all(bool broken = false) {
    for (auto &f : folders) {
        // Two folders of the map may share a watch: the second removal fails, harmlessly.
        if (!broken && f.second.watch >= 0) inotify_rm_watch(reports, f.second.watch);
        release_handle(f.second.handle);
    }
    folders.clear();
    if (!broken || reports < 0) return;
    close(reports);
    reports = -1;
}

// The folder read into a new index, watched from before the read so that no change
// falls between the two; null when it cannot be opened, read or watched. Only a folder
// whose parent is indexed gets one: the parent's reports tell when the path leads
// elsewhere (a folder above renamed reports nothing to the folders beneath it).
folder *index_folder(int drive, const std::string &relative) {
    size_t slash = relative.rfind('/');
    std::string parent = slash == std::string::npos ? "" : relative.substr(0, slash);
    if (!indexing || (!relative.empty() && !folders.count({drive, parent}))) return nullptr;
    if (reports < 0 && !own_changes_only) reports = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (reports < 0 && !own_changes_only) return nullptr;
    int fd = open_beneath(drive, relative, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return nullptr;
    if (changed_from_elsewhere(fd)) {
        close(fd);
        return nullptr;
    }
    // The watch is set on the folder just opened, not on a path that may have changed.
    int watch = -1;
    if (!own_changes_only) watch = inotify_add_watch(reports, ("/proc/self/fd/" + std::to_string(fd)).c_str(), watched);
    DIR *dir = watch >= 0 || own_changes_only ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (watch >= 0) release_watch(watch);
        close(fd);
        return nullptr;
    }
    folder f;
    f.watch = watch;
    f.handle = fcntl(fd, F_DUPFD_CLOEXEC, 0);  // the reading closes fd
    while (struct dirent *entry = readdir(dir)) add_name(&f, entry->d_name);
    closedir(dir);
    return &(folders[{drive, relative}] = std::move(f));
}

// Without an index: the exact name if it exists, else the first in the listing, else
// the name in capitals.
std::string match_by_reading(int drive, const std::string &relative, const std::string &name) {
    int fd = open_beneath(drive, relative, O_RDONLY | O_DIRECTORY);
    DIR *dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) close(fd);
        return name;
    }
    struct stat st;
    std::string found = name;
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        found = capitals(name);
        while (struct dirent *entry = readdir(dir)) {
            if (strcasecmp(entry->d_name, name.c_str()) == 0) {
                found = entry->d_name;
                break;
            }
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

void take_folder_reports() {
    if (reports < 0 || folders.empty()) return;
    alignas(struct inotify_event) static char buffer[64 * 1024];
    for (;;) {
        ssize_t n = read(reports, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) forget_all(true);  // the reports cannot be trusted
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const struct inotify_event *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) {  // reports were lost: read the folders again
                forget_all(true);
                return;
            }
            apply(*event);
            at += (ssize_t)(sizeof(struct inotify_event) + event->len);
        }
        // A read that left room for more took every report there was.
        if ((size_t)n + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
}

std::string name_in_folder(int drive, const std::string &relative, const std::string &name) {
    auto it = folders.find({drive, relative});
    folder *f = it != folders.end() ? &it->second : index_folder(drive, relative);
    if (!f) return match_by_reading(drive, relative, name);
    auto same = f->names.find(capitals(name));
    if (same == f->names.end()) return capitals(name);  // a new name: DOS creates it in capitals
    for (const std::string &n : same->second)
        if (n == name) return name;
    return same->second.front();
}

int indexed_folder_handle(int drive, const std::string &relative) {
    auto it = folders.find({drive, relative});
    return it != folders.end() ? it->second.handle : -1;
}

void index_folders(bool index) {
    indexing = index;
    forget_all();
}

void forget_folder_names() { forget_all(); }

void index_own_changes_only(bool on) {
    forget_all();
    own_changes_only = on;
}

void note_name_change(const resolved_path &r, bool made) {
    if (!own_changes_only) return;  // the kernel's reports tell
    size_t slash = r.relative.rfind('/');
    std::string folder = slash == std::string::npos ? "" : r.relative.substr(0, slash);
    auto it = folders.find({r.drive, folder});
    if (it == folders.end()) return;
    std::string name = r.relative.substr(slash == std::string::npos ? 0 : slash + 1);
    if (made) add_name(&it->second, name);
    else remove_name(&it->second, name);
}

void forget_folders(int drive) {
    if (drive < 0) return forget_all();
    forget({drive, ""});
}

}  // namespace host
}  // namespace vexo
