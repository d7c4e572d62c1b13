// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// `mkinstall split` and `mkinstall image --set`: an installer too big for one floppy
// cut into a disk set (its layout is in payload/disk_set.h), as folders of the disks'
// files or as floppy images, every disk but the last filled to what a freshly
// formatted floppy of its size holds.
#ifndef MKINSTALL_SET_WRITE_H
#define MKINSTALL_SET_WRITE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "image.h"

namespace mkinstall {

// The sizes a set's disks are planned from.
struct set_sizes {
    uint64_t installer;      // the installer in one file, as built
    uint32_t program;        // its bytes in front of the payload
    uint32_t payload;        // the payload's length, through the terminating record
    uint32_t files;          // the trailer's entries
    uint64_t others;         // the other files on disk 1, each in whole clusters
    uint64_t free_bytes;     // what one formatted floppy offers to files
    uint32_t cluster;        // its cluster size
};

// The payload offset where each disk's part ends, disk 1 first (the last is the
// payload's length): disk 1 holds its file (the program, the payload's first part and
// a trailer that grows with the disk count) and the other files, each later disk one
// volume file, each as big as the floppy takes. Empty when the installer fits one disk
// as it is. "" or why the installer cannot be cut for such disks.
std::string plan_set(const set_sizes &sizes, std::vector<uint32_t> *ends);

// "disks.img" as the image of disk `number` of a set: "disks3.img".
std::string set_image_name(const std::string &output, int number);

// The volume label of disk `number`: the label with the number, shortened to fit 11
// characters ("VEXO" 2: "VEXO2"; "PRODUCTDISK" 12: "PRODUCTDI12").
std::string set_label(const std::string &label, int number);

// `mkinstall split`: the disks' files into DIR/DISK1, DIR/DISK2, ... (`options.output`
// the folder, new or empty). The exit status, with every problem on stderr.
int run_split(const image_options &options);

// `mkinstall image --set`: the disks as images, named by set_image_name from
// `options.output`, and how to use them on stdout. The exit status.
int run_image_set(const image_options &options);

}  // namespace mkinstall

#endif
