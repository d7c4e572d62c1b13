// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A build manifest: the files of an installer as a packager lists them, one a line.
//
//     # DOS name    host file                 method   date
//     README.TXT    ReadMe.md
//     VEXO.EXE      build/vexo.exe            store
//     MANUAL.TXT    "docs/User Manual.txt"    lzw      1994-06-01 10:00:00
//     DATA\LEVEL1.DAT  data/level1.dat
//
// The DOS name may be a path beneath the destination, its folders before it with
// backslashes; the build makes them. Fields are separated by blanks; a host file with blanks goes in double quotes (\"
// and \\ inside them for a quote and a backslash). The method and the date may each
// be left out. Blank lines and lines starting with # are skipped. A relative host
// file is found from the manifest's own folder.
#ifndef MKINSTALL_MANIFEST_H
#define MKINSTALL_MANIFEST_H

#include <string>
#include <vector>

#include "build.h"
#include "names.h"

namespace mkinstall {

// One line of a manifest.
struct manifest_entry {
    std::string where;     // "FILE:LINE", for messages
    std::string dos_name;  // as written: a name, or a path with backslashes
    std::string path;      // host file, made relative to the current folder
    bool has_method = false;
    coding method = coding::automatic;
    bool has_stamp = false;
    dos_stamp stamp{};
};

// Reads the manifest at `path`; each line it cannot take adds a message to *problems.
std::vector<manifest_entry> read_manifest(const std::string &path, std::vector<std::string> *problems);

// The line of the manifest at `path` that a message is about (it starts with that
// line's "FILE:LINE:"), or 0 when it is about no line of it.
int manifest_line_of(const std::string &message, const std::string &path);

}  // namespace mkinstall

#endif
