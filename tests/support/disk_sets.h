// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Disk sets for the tests: an installer split by `mkinstall split`, and its disks put
// into a drive's folder as a user changes disks.
#ifndef VEXO_TESTS_DISK_SETS_H
#define VEXO_TESTS_DISK_SETS_H

#include <string>
#include <vector>

namespace vexo_test {

// Splits `installer` into `out` (DISK1/, DISK2/, ...) for disks of `size_kb`, `extra`
// files on disk 1; the number of disks (0 after a GoogleTest failure).
int split_set(const std::string &installer, int size_kb, const std::string &out,
              const std::vector<std::string> &extra = {});

// The paths of disk `n`'s files in the set at `out`.
std::vector<std::string> disk_files(const std::string &out, int n);

// Makes the folder `drive` hold disk `n`'s files alone: a disk changed in a drive.
void put_disk(const std::string &out, int n, const std::string &drive);

// Copies the files of every disk of the set into `folder`, as onto a hard disk.
void put_all_disks(const std::string &out, int disks, const std::string &folder);

}  // namespace vexo_test

#endif
