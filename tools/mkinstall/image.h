// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// `mkinstall image`: a FAT12 floppy image holding an installer and any other files
// named with it (a README, a licence), for emulators, floppy-drive emulators and the
// DOSBox tests. The disk is formatted and filled by mtools (mformat, mcopy).
#ifndef MKINSTALL_IMAGE_H
#define MKINSTALL_IMAGE_H

#include <stdint.h>
#include <time.h>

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

// A file for a disk: where it is on the host (or its bytes, made by mkinstall), its
// DOS name, size and date.
struct disk_file {
    std::string host, name;
    uint64_t size;
    time_t when;
    const std::vector<uint8_t> *bytes = nullptr;  // when not null, the content, not `host`'s
};

// "1,457,664".
std::string grouped(uint64_t n);

// The bytes a file of `size` bytes takes on a disk of `cluster`-byte clusters.
inline uint64_t on_disk(uint64_t size, uint32_t cluster) { return (size + cluster - 1) / cluster * cluster; }

// Puts the content of `from` into the file `to`, emptied first, dated as `from` is;
// false when that fails.
bool copy_into(int to, const disk_file &from);

// Runs an mtools program with the environment that keeps it reproducible (in UTC with
// `utc`), its messages left out with `quiet`; its exit status, or -1 (said on stderr)
// when it could not be started.
int run_mtools(const std::vector<std::string> &argv, bool utc, bool quiet = false);

// The bytes a formatted image offers to files, and its cluster size, from its boot
// sector's BIOS parameter block; false when it holds none.
bool free_space(const std::string &image, uint64_t *free_bytes, uint32_t *cluster_bytes);

// What a freshly formatted floppy of `size_kb` offers to files and its cluster size,
// from an image mformat formats in the temporary folder; "" or what went wrong.
std::string floppy_space(int size_kb, uint64_t *free_bytes, uint32_t *cluster);

// Checks the output and every file `options` names for the disk, the installer first
// (a DOS program); "" with *files filled, else every problem, one a line.
std::string disk_files(const image_options &options, std::vector<disk_file> *files);

// Images being written, each to a temporary file beside its output, all put in place
// by commit; the ones not committed are removed when the batch ends, and a signal
// that ends mkinstall removes them too. The files are copied in through one scratch
// file in the temporary folder.
class image_batch {
public:
    image_batch() = default;
    ~image_batch();
    image_batch(const image_batch &) = delete;
    image_batch &operator=(const image_batch &) = delete;
    // Writes an image of options' size and label to be put at `output`, holding
    // `files` in this order; "" or what went wrong (files that do not fit too).
    std::string add(const image_options &options, const std::string &output, const std::vector<disk_file> &files);
    // Puts every image in place; "" or what went wrong.
    std::string commit();

private:
    struct pending {
        std::string output, temp;
        int fd;
    };
    std::vector<pending> images_;
    std::string scratch_;
    int scratch_fd_ = -1;
    bool committed_ = false;
};

// Checks every input, then writes the image; returns the exit status (0, or 1 with
// every problem on stderr, one a line). The label and the name come checked, as
// label_problem and disk_name_problem leave them. The same inputs and
// SOURCE_DATE_EPOCH give the same bytes.
int run_image(const image_options &options);

}  // namespace mkinstall

#endif
