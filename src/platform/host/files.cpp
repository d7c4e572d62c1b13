// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// DOS file routines over POSIX files. Handles are the host's file descriptors.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/internal_drive_map.h"
#include "platform/host/internal_files.h"
#include "platform/host/internal_folder_names.h"
#include "platform/host/internal_signals.h"
#include "platform/host/internal_write_behind.h"

namespace vexo {

namespace host {
namespace {
void (*transfer_hook)() = nullptr;
replace_rule caller_rule = nullptr;  // set_replace_rule's
void *caller_context = nullptr;
}  // namespace
void set_transfer_hook(void (*hook)()) { transfer_hook = hook; }
void set_replace_rule(replace_rule rule, void *context) {
    caller_rule = rule;
    caller_context = context;
}
}  // namespace host

// Where each open handle stands, or -1 where that is not known: tell is answered from
// it without a system call. Every read, write and seek of a handle goes through this
// file.
static std::vector<int64_t> positions;

static void note_position(int16_t handle, int64_t at) {
    if ((size_t)handle >= positions.size()) positions.resize((size_t)handle + 1, -1);
    positions[(size_t)handle] = at;
}

// Moves a known position on by a read's or write's count; an error makes it unknown.
static void advance_position(int16_t handle, int16_t moved) {
    if (handle < 0 || (size_t)handle >= positions.size() || positions[(size_t)handle] < 0) return;
    positions[(size_t)handle] = moved < 0 ? -1 : positions[(size_t)handle] + moved;
}

// A descriptor that fits a DOS handle, or -1 (closing one that does not fit). A newly
// opened file stands at its start.
static int16_t as_handle(int fd) {
    if (fd < 0) return -1;
    if (fd > 0x7FFF) {
        ::close(fd);
        return -1;
    }
    note_position((int16_t)fd, 0);
    return (int16_t)fd;
}

// A descriptor of a regular file, made blocking again; other kinds (DOS opens files
// only: no folders, devices or pipes) are closed: -1.
static int regular_only(int fd) {
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// O_NONBLOCK: a pipe in the file's place must not stall the open.
int16_t _open(const char *path, int16_t access) {
    int flags = access == access_write ? O_WRONLY : access == access_read_write ? O_RDWR : O_RDONLY;
    flags |= O_NONBLOCK | O_CLOEXEC;
    std::string file = host::aliased(path);
    host::resolved_path r;
    int fd = -1;
    if (!file.empty()) fd = ::open(file.c_str(), flags);
    else if (host::resolve(path, &r)) fd = host::open_beneath(r.drive, r.relative, flags);
    return as_handle(regular_only(fd));
}

// Reads until `count` bytes or the end of the file, as DOS does for files: from the
// handle's position, or with `at` 0 or more from there without moving it.
static int16_t read_fully(int16_t handle, void *buffer, uint16_t count, off_t at) {
    if (host::transfer_hook) host::transfer_hook();
    uint8_t *to = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = at < 0 ? ::read(handle, to + done, count - done)
                           : ::pread(handle, to + done, count - done, at + (off_t)done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done ? (int16_t)done : -1;
        if (n == 0) break;
        done += (size_t)n;
    }
    return (int16_t)done;
}

// Writes all bytes; a full disk gives the count written so far, as DOS does.
static int16_t write_fully(int16_t handle, const void *buffer, uint16_t count) {
    if (host::transfer_hook) host::transfer_hook();
    const uint8_t *at = static_cast<const uint8_t *>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(handle, at + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;
        if (n < 0) return done ? (int16_t)done : -1;
        done += (size_t)n;
    }
    return (int16_t)done;
}

int16_t _read(int16_t handle, void *buffer, uint16_t count) {
    if (host::settle_writes(handle) != 0) return -1;
    int16_t n = read_fully(handle, buffer, count, -1);
    advance_position(handle, n);
    return n;
}

// One pread: the handle's position stays where it was.
int16_t read_at(int16_t handle, int32_t at, void *buffer, uint16_t count) {
    if (at < 0 || host::settle_writes(handle) != 0) return -1;
    return read_fully(handle, buffer, count, at);
}

// A created file's pieces may go to the writer behind (write_behind.cpp), which
// mkinstall turns on.
int16_t _write(int16_t handle, const void *buffer, uint16_t count) {
    int behind = host::write_behind(handle, buffer, count);
    int16_t n = behind != -2 ? (int16_t)behind : write_fully(handle, buffer, count);
    advance_position(handle, n);
    return n;
}

// tell (a zero move from the current position) is answered from the known position.
int32_t lseek(int16_t handle, int32_t offset, int16_t origin) {
    int whence = origin == seek_current ? SEEK_CUR : origin == seek_end ? SEEK_END : SEEK_SET;
    if (origin < 0 || origin > 2 || handle < 0) return -1;
    if (origin == seek_current && offset == 0 && (size_t)handle < positions.size() &&
        positions[(size_t)handle] >= 0 && positions[(size_t)handle] <= 0x7FFFFFFF)
        return (int32_t)positions[(size_t)handle];
    if (host::settle_writes(handle) != 0) return -1;
    off_t at = ::lseek(handle, offset, whence);
    note_position(handle, at);
    // A position past 2 GiB is negative as DOS's would be, but never -1, the failure.
    if (at > 0x7FFFFFFF) return INT32_MIN;
    return at < 0 ? -1 : (int32_t)at;
}

// DOS tells programs by their extension: .EXE, .COM and .BAT files get the host's
// execute permission, so that an installed CONFIG.EXE can be started.
static bool program_name(const std::string &name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot != 4) return false;
    std::string ext = host::capitals(name.substr(dot + 1));
    return ext == "EXE" || ext == "COM" || ext == "BAT";
}

// What becomes of a name that exists where a file is to be created: a file, or a
// link of any kind (a name only: nothing is written through it), is removed to make
// way for the new file, so that another name of the old file keeps its content. As on
// DOS, a read-only file (no write permission for anyone) is not replaced, nor is a
// folder or any other node (-1); a character device is refused unopened, as the DOS
// back end refuses one (creat_device). The installer's own file, by this name or
// another hard link, stays too (-1): where DOS would empty it, the host would take
// its name from it. The caller's rule (set_replace_rule) is asked first. 0 once the
// name is free.
static int clear_name(int folder, const char *name) {
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (host::caller_rule && !host::caller_rule(st, host::caller_context)) {
        errno = EEXIST;
        return -1;
    }
    if (S_ISCHR(st.st_mode)) return creat_device;
    if (host::is_own_file(st)) return -1;
    bool replaceable = S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0);
    return replaceable && ::unlinkat(folder, name, 0) == 0 ? 0 : -1;
}

// Creates `name` in `folder` as a new file, exclusively and never through a link: a
// name that exists is cleared first; one that comes back meanwhile fails the creation.
static int create_new(int folder, const char *name, mode_t mode) {
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(folder, name, flags, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
    int cleared = clear_name(folder, name);
    return cleared != 0 ? cleared : ::openat(folder, name, flags, mode);
}

// Creates a file, always as a new one, in its folder opened beneath the drive's root
// (the handle the folder index holds, where it has one). It is noted as the file
// being written until it is closed, so that a signal that ends the program meanwhile
// removes it; the signals wait while it is created.
int16_t _creat(const char *path, int16_t attribute) {
    host::resolved_path r;
    std::string name;
    bool lent = false;
    int folder = host::resolve(path, &r) ? host::parent_folder(r, &name, &lent) : -1;
    if (folder < 0) return -1;
    mode_t mode = (attribute & attribute_read_only) ? 0444 : 0666;
    if (program_name(r.host)) mode |= 0111;
    host::hold_ending_signals(true);
    int fd = create_new(folder, name.c_str(), mode);
    int16_t handle = fd < 0 ? (int16_t)fd : as_handle(fd);
    if (fd >= 0 && handle < 0) ::unlinkat(folder, name.c_str(), 0);  // no DOS handle fits it
    if (handle >= 0) {
        host::note_name_change(r, true);
        host::note_file_being_written(handle, folder, name.c_str(), !lent);
        host::begin_behind(handle, path);
    } else if (!lent) {
        ::close(folder);
    }
    host::hold_ending_signals(false);
    return handle;
}

// The offset from UTC of local time at `when`, in seconds.
static long offset_at(time_t when) {
    struct tm local;
    return localtime_r(&when, &local) ? local.tm_gmtoff : 0;
}

// The seconds from the epoch to the local time `t`. glibc's mktime reads the zone
// again (a stat of /etc/localtime when TZ is unset) at every call, a system call for
// each installed file; localtime_r takes the zone once. The offset is that of the
// moment found, taken twice so that a stamp across a change of daylight saving time
// gets the offset in force at it; -1 for a time no system clock holds.
static time_t local_seconds(const struct tm &t) {
    struct tm fields = t;
    time_t as_utc = timegm(&fields);
    if (as_utc == (time_t)-1) return -1;
    time_t found = -1;
    for (long day = -86400; day <= 86400; day += 2 * 86400) {
        time_t when = as_utc - offset_at(as_utc + day);
        if (offset_at(when) == offset_at(as_utc + day) && (found == -1 || when < found)) found = when;
    }
    if (found != -1) return found;
    time_t when = as_utc;  // in a gap: the offset in force just after it
    for (int pass = 0; pass < 2; ++pass) when = as_utc - offset_at(when);
    return when;
}

// The seconds from the epoch to a DOS date and time, local time. The last stamp's are
// kept, with the zone they were found in (TZ, which a program may change): the files
// of an installer mostly share a few stamps, and the zone's rules (six look-ups a
// stamp) then cost nothing.
static time_t stamp_seconds(const struct ftime &stamp) {
    static struct ftime last = {0, 0};  // no DOS date is 0: day 0 of month 0
    static time_t last_when = -1;
    static bool last_had_zone = false;
    static std::string last_zone;  // TZ, with last_had_zone
    const char *tz = getenv("TZ");
    bool same_zone = tz ? last_had_zone && last_zone == tz : !last_had_zone;
    if (stamp.ft_time == last.ft_time && stamp.ft_date == last.ft_date && same_zone) return last_when;
    last_had_zone = tz != nullptr;
    last_zone = tz ? tz : "";
    struct tm t = {};
    t.tm_sec = (stamp.ft_time & 0x1F) * 2;
    t.tm_min = (stamp.ft_time >> 5) & 0x3F;
    t.tm_hour = stamp.ft_time >> 11;
    t.tm_mday = stamp.ft_date & 0x1F;
    t.tm_mon = ((stamp.ft_date >> 5) & 0x0F) - 1;
    t.tm_year = (stamp.ft_date >> 9) + 80;
    last = stamp;
    last_when = local_seconds(t);
    return last_when;
}

namespace host {
int set_modification_time(int fd, time_t when) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // DOS keeps one stamp: the access time stays
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    return futimens(fd, times);
}
}  // namespace host

// The DOS date and time, local time, become the file's modification time.
int16_t setftime(int16_t handle, struct ftime *stamp) {
    time_t when = stamp_seconds(*stamp);
    if (when == (time_t)-1) return -1;
    int behind = host::date_behind(handle, when);  // after the file's writes behind, in turn
    if (behind != -2) return (int16_t)behind;
    if (host::settle_writes(handle) != 0) return -1;
    return host::set_modification_time(handle, when) == 0 ? 0 : -1;
}

int16_t _close(int16_t handle) {
    if (handle >= 0 && (size_t)handle < positions.size()) positions[(size_t)handle] = -1;
    if (host::close_behind(handle) == 0) return 0;  // the writer closes it, once written
    int settled = host::settle_writes(handle);
    host::file_written(handle);
    return ::close(handle) == 0 && settled == 0 ? 0 : -1;
}

// Removes a file inside its drive's folder; as on DOS, a read-only file (no write
// permission for anyone) or anything but a file cannot be removed. The name is
// looked at and removed in its folder opened beneath the drive's root, so a link on
// the way never leads outside.
int16_t unlink(const char *path) {
    host::resolved_path r;
    std::string name;
    int parent = host::resolve(path, &r) ? host::open_parent(r, &name) : -1;
    if (parent < 0) return -1;
    struct stat st;
    bool removable = fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                     (st.st_mode & 0222) != 0;
    int done = removable ? ::unlinkat(parent, name.c_str(), 0) : -1;
    ::close(parent);
    if (done == 0) host::note_name_change(r, false);
    return done == 0 ? 0 : -1;
}

}  // namespace vexo
