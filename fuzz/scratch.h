// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A scratch drive for the fuzz targets that create files and folders: drive C on a
// folder with links planted inside it that point outside, symbolic links and hard
// links, to a folder that must stay as it is. Each input starts from the same state.
#ifndef VEXO_FUZZ_SCRATCH_H
#define VEXO_FUZZ_SCRATCH_H

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/test_hooks.h"

namespace fuzz {

namespace fs = std::filesystem;

// The folders, made once per process.
struct scratch {
    std::string top, drive, outside;
};

// What the file outside holds that the drive has hard links to: it must keep it.
inline const char *linked_content() { return "outside, linked from the drive\n"; }
// The names in C:\DEST that are hard links to it: files of the sample product, so
// that the seeds' installers write to them.
inline const char *const hard_linked[] = {"README.TXT", "VEXO.DAT"};

inline const scratch &scratch_folders() {
    static scratch s = [] {
        char pattern[] = "/tmp/vexo-fuzz-XXXXXX";
        scratch made;
        made.top = mkdtemp(pattern) ? pattern : "/tmp";
        made.drive = made.top + "/drive";
        made.outside = made.top + "/outside";
        fs::create_directories(made.outside + "/sub");
        std::ofstream(made.outside + "/LINKED.TXT") << linked_content();
        return made;
    }();
    return s;
}

// Number of entries below the outside folder: anything created there shows.
inline size_t outside_entries() {
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(scratch_folders().outside); it != fs::end(it); ++it) ++n;
    return n;
}

// Empties the drive, plants the links, resets the console (headless, no keys) and the
// drive map, and maps C to the drive with C:\DEST current.
inline void fresh_drive() {
    const scratch &s = scratch_folders();
    std::error_code ec;
    fs::remove_all(s.drive, ec);
    fs::create_directories(s.drive + "/DEST");
    fs::create_symlink(s.outside, s.drive + "/LINK", ec);
    fs::create_symlink("../outside/sub", s.drive + "/DEST/SUB", ec);
    fs::create_symlink(s.outside + "/FILE.TXT", s.drive + "/DEST/FILE.TXT", ec);
    // A tree for products with folders: a real folder with a link inside it, and a
    // file where a folder may be asked for.
    fs::create_directories(s.drive + "/DEST/DATA");
    fs::create_symlink(s.outside, s.drive + "/DEST/DATA/LINK", ec);
    std::ofstream(s.drive + "/DEST/NOTDIR") << "a file";
    for (const char *name : hard_linked) fs::create_hard_link(s.outside + "/LINKED.TXT", s.drive + "/DEST/" + name, ec);
    vexo::host::console_headless();
    vexo::host::clear_drives();
    std::string error;
    if (!vexo::host::map_drive('C', s.drive, &error)) abort();
    vexo::host::set_current_drive(2);
    vexo::chdir("C:\\DEST");
}

// Stops the run when anything was created outside the drive, or the file that the
// drive has hard links to was written through them.
inline void check_outside(size_t before) {
    if (outside_entries() != before) abort();
    std::ifstream linked(scratch_folders().outside + "/LINKED.TXT", std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(linked), {}) != linked_content()) abort();
}

}  // namespace fuzz

#endif
