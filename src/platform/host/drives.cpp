// DOS drive and directory routines over the drive map.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/internal.h"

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
    return 26;
}

static bool is_directory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Changes the current directory of the drive the path names (not the current drive).
int16_t chdir(const char *path) {
    host::resolved_path r;
    if (!host::resolve(path, &r) || !is_directory(r.host)) return -1;
    return host::set_current_directory(r.drive, r.dos) ? 0 : -1;
}

int16_t mkdir(const char *path) {
    host::resolved_path r;
    if (!host::resolve(path, &r)) return -1;
    return ::mkdir(r.host.c_str(), 0777) == 0 ? 0 : -1;
}

// The host file system's space in DOS's four 16-bit fields: 512-byte sectors, and as
// many sectors per cluster (a power of two) as make the total fit 65,535 clusters.
// Beyond what the fields can hold (about 1 TB) the counts stay at their largest.
void getdfree(uint8_t drive, struct dfree *table) {
    int d = drive == 0 ? host::current_drive() : drive - 1;
    struct statvfs fs;
    if (!host::drive_mapped(d) || statvfs(host::drive_root(d).c_str(), &fs) != 0) {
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
