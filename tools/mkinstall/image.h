// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// `mkinstall image`: a FAT12 floppy image holding an installer and any other files
// named with it (a README, a licence), for emulators, floppy-drive emulators and the
// DOSBox tests. The disk is formatted and filled by mtools (mformat, mcopy).
#ifndef MKINSTALL_IMAGE_H
#define MKINSTALL_IMAGE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace mkinstall {

struct image_options {
    std::string output;
    int size_kb = 1440;                // one of floppy_sizes
    std::string label = "VEXO";        // the volume label, 1 to 11 characters
    std::string installer;             // first on the disk
    std::string name;                  // its DOS name there; "": its own name
    std::vector<std::string> files;    // then these, in this order
    // Each file's date: its modification time, at most `epoch` (SOURCE_DATE_EPOCH) and
    // in UTC when that is not -1, else in local time; the label's likewise.
    int64_t epoch = -1;
};

// The DOS formats, in KB: 5.25" 360 KB and 1.2 MB, 3.5" 720 KB, 1.44 MB and 2.88 MB.
extern const int floppy_sizes[5];

// "360, 720, 1200, 1440 or 2880": the sizes, for help and messages.
std::string floppy_size_words();

// "" when `word` names a floppy size (KB as a number), with *kb set; else why not.
std::string floppy_size_problem(const std::string &word, int *kb);

// "" when `label`, put in capitals, can be a DOS volume label: 1 to 11 characters that
// DOS allows in a file name, not starting with a blank; else why not, with the label.
std::string label_problem(std::string *label);

// "" when `name` is a DOS 8.3 name for a file on the disk, put in capitals; else why
// not, with the name.
std::string disk_name_problem(std::string *name);

// Checks every input, then writes the image; returns the exit status (0, or 1 with
// every problem on stderr, one a line). The label and the name come checked, as
// label_problem and disk_name_problem leave them. The same inputs and
// SOURCE_DATE_EPOCH give the same bytes.
int run_image(const image_options &options);

}  // namespace mkinstall

#endif
