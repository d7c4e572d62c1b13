// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// `mkinstall build`: packs product files behind the bare installer program.
#ifndef MKINSTALL_BUILD_H
#define MKINSTALL_BUILD_H

#include <stdint.h>

#include <string>
#include <vector>

#include "lzw_parse.h"
#include "methods.h"
#include "names.h"

namespace mkinstall {

// The largest size, file position and required space an installer holds: the
// installer reads them as signed 32-bit numbers (2 GiB less a byte).
const int64_t largest_size = INT32_MAX;

// What the required space counts for each folder on top of the files: one cluster
// of a FAT16 hard disk as it is usually formatted.
const int64_t folder_cluster_kb = 4;

// The most threads --jobs may ask for.
const unsigned jobs_max = 256;

struct build_options {
    std::string output;
    std::string default_dir = "C:\\VEXO";
    int64_t space_kb = -1;        // -1: the files' total size in KB, rounded up
    std::string stub;             // "": the stub built into mkinstall
    coding method = coding::automatic;
    std::string manifest;              // "": none; its files come before the sources'
    lzw_effort effort = lzw_effort::normal;
    unsigned threads = 0;              // threads that code LZW blocks (--jobs); 0: coding_threads(0)
    std::vector<std::string> sources;  // files, and folders whose trees are installed
    // Each file's date: the manifest's for it, else `date` when `has_date`, else its
    // modification time, clamped to `epoch` (SOURCE_DATE_EPOCH) and in UTC when that
    // is not -1, else in local time.
    bool has_date = false;
    dos_stamp date{};
    int64_t epoch = -1;
};

// Checks every input, then writes the installer; returns the exit status (2 when the
// default directory leaves no room for the product's folders), with every problem
// found on stderr, one a line.
int run_build(const build_options &options);

// Why `path` cannot take an output, or "": only a regular file or a new name is
// replaced, never a device, a FIFO, a folder or a symbolic link.
std::string output_problem(const std::string &path);

// True when `path` names the existing file `output`, under any name or link.
bool is_output_file(const std::string &path, const std::string &output);

// Creates the temporary file beside `path` (its name in *temp), noted as the file
// being written, so that a signal that ends mkinstall removes it (the host back end's
// handler, as for extracted files) until vexo::host::file_written; -1 with errno set
// when it cannot be created.
int create_temp(const std::string &path, std::string *temp);

// Writes `bytes` to `path` as a build writes its installer: only over a regular file
// or a new name, through a temporary file beside it renamed into place once whole.
// Returns the exit status, with the reason for a failure on stderr.
int write_output(const std::string &path, const std::vector<uint8_t> &bytes);

}  // namespace mkinstall

#endif
