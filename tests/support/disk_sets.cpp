// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
#include "support/disk_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/test_support.h"

namespace vexo_test {

namespace fs = std::filesystem;

// Runs mkinstall to split an installer, then imitates a user handling the disks with ordinary
// folders. The copying functions find each disk's files through disk_files, so split_set must have
// filled `out` first. A failed split is reported as a test failure and gives 0 disks.
int split_set(const std::string &installer, int size_kb, const std::string &out, const std::vector<std::string> &extra) {
    std::vector<std::string> argv = {mkinstall_path(), "split", "--size", std::to_string(size_kb), "-o", out, installer};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Run r = run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    // Counts up to the first missing folder: DISK1 and DISK2 without DISK3 give 2.
    int disks = 0;
    while (fs::is_directory(out + "/DISK" + std::to_string(disks + 1))) ++disks;
    return r.status == 0 ? disks : 0;
}

std::vector<std::string> disk_files(const std::string &out, int n) {
    std::vector<std::string> files;
    for (const auto &entry : fs::directory_iterator(out + "/DISK" + std::to_string(n))) files.push_back(entry.path());
    // A directory iterator promises no order, so sorting keeps the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

void put_disk(const std::string &out, int n, const std::string &drive) {
    fs::create_directories(drive);
    // The old disk's files must go first: copy_file without options fails on an existing name.
    for (const auto &entry : fs::directory_iterator(drive)) fs::remove_all(entry.path());
    for (const std::string &file : disk_files(out, n))
        fs::copy_file(file, drive + "/" + fs::path(file).filename().string());
}

void put_all_disks(const std::string &out, int disks, const std::string &folder) {
    fs::create_directories(folder);
    // Disks go in ascending order, so a name found on several keeps the last one's file.
    for (int n = 1; n <= disks; ++n)
        for (const std::string &file : disk_files(out, n))
            fs::copy_file(file, folder + "/" + fs::path(file).filename().string(), fs::copy_options::overwrite_existing);
}

}  // namespace vexo_test
