// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// DOS drive and directory routines over the drive map.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/host/host.h"
#include "platform/host/internal_drive_map.h"
#include "platform/host/internal_folder_names.h"
#include "platform/host/test_hooks.h"

namespace vexo {

namespace host {
namespace {
long long free_bytes_forced = -1;  // what getdfree reports; -1: the real figures
}  // namespace

void force_free_bytes(long long bytes) { free_bytes_forced = bytes; }
}  // namespace host

int16_t getdisk(void) { return (int16_t)host::current_drive(); }

// An unmapped drive changes nothing; the caller reads getdisk() back.
int16_t setdisk(int16_t drive) {
    host::set_current_drive(drive);
    return dos_drive_count;
}

// True when the path is a directory that lies inside its drive's folder.
static bool is_directory(const host::resolved_path &r) {
    struct stat st;
    return host::stat_beneath(r, O_DIRECTORY, &st);
}

// Changes the current directory of the drive the path names (not the current drive).
int16_t chdir(const char *path) {
    host::resolved_path r;
    if (!host::resolve(path, &r) || !is_directory(r)) return -1;
    return host::set_current_directory(r.drive, r.dos) ? 0 : -1;
}

// Creates the directory in a folder reached beneath the drive's root; a link in its
// place is an existing name, never followed. What DOS refuses to create is refused
// too (a name longer than 8.3 is kept whole, where DOS would cut it).
int16_t mkdir(const char *path) {
    host::resolved_path r;
    std::string name;
    int parent = host::resolve(path, &r) ? host::open_parent(r, &name) : -1;
    if (parent < 0) return -1;
    int done = dos_name_refused(name.c_str()) ? -1 : ::mkdirat(parent, name.c_str(), 0777);
    ::close(parent);
    if (done == 0) host::note_name_change(r, true);
    return done == 0 ? 0 : -1;
}

// The drive's current directory from the drive map, as DOS gives it.
int16_t getcurdir(int16_t drive, char *directory) {
    int d = drive == 0 ? host::current_drive() : drive - 1;
    std::string dir = host::current_directory_of(d);
    if (!host::drive_mapped(d) || dir.size() > 63) return -1;
    memcpy(directory, dir.c_str(), dir.size() + 1);
    return 0;
}

// Only func 0 (the attributes) is asked for: a folder, a read-only file or any other.
int16_t _chmod(const char *path, int16_t func) {
    host::resolved_path r;
    struct stat st;
    if (func != 0 || !host::resolve(path, &r) || !host::stat_beneath(r, O_NOFOLLOW, &st)) return -1;
    if (S_ISDIR(st.st_mode)) return attribute_directory;
    return (int16_t)(attribute_archive | ((st.st_mode & 0222) == 0 ? attribute_read_only : 0));
}

// The host file system's space in DOS's four 16-bit fields: 512-byte sectors, and as
// many sectors per cluster (a power of two) as make the total fit 65,535 clusters.
// Beyond what the fields can hold (about 1 TB) the counts stay at their largest.
void getdfree(uint8_t drive, struct dfree *table) {
    int d = drive == 0 ? host::current_drive() : drive - 1;
    struct statvfs fs;
    if (!host::drive_mapped(d) || fstatvfs(host::drive_root_fd(d), &fs) != 0) {
        table->df_sclus = 0xFFFF;  // invalid drive
        return;
    }
    unsigned long long total = (unsigned long long)fs.f_blocks * fs.f_frsize / 512;
    unsigned long long avail = (unsigned long long)fs.f_bavail * fs.f_frsize / 512;
    if (host::free_bytes_forced >= 0) total = avail = (unsigned long long)host::free_bytes_forced / 512;
    unsigned long long per_cluster = 1;
    while (total / per_cluster > 0xFFFF && per_cluster < 0x8000) per_cluster *= 2;
    unsigned long long clusters = total / per_cluster, free_clusters = avail / per_cluster;
    table->df_bsec = 512;
    table->df_sclus = (uint16_t)per_cluster;
    table->df_total = (uint16_t)(clusters > 0xFFFF ? 0xFFFF : clusters);
    table->df_avail = (uint16_t)(free_clusters > 0xFFFF ? 0xFFFF : free_clusters);
}

}  // namespace vexo
