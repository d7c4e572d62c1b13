// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A disk set's floppy images as list, test and extract read them: every image's files
// copied out with mtools into one fresh temporary folder, where the installer from the
// first image finds its volume files beside it.
#ifndef MKINSTALL_SET_IMAGES_H
#define MKINSTALL_SET_IMAGES_H

#include <string>
#include <vector>

namespace mkinstall {

// Whether `path` is a floppy image: a file of one of the floppy sizes that starts with
// a FAT12 boot sector (an installer starts with MZ).
bool is_floppy_image(const std::string &path);

// The images' files in a temporary folder, removed when this ends.
class set_images {
public:
    set_images() = default;
    ~set_images();
    set_images(const set_images &) = delete;
    set_images &operator=(const set_images &) = delete;
    // Copies the files of `images` out, disk 1 first; "" with installer() the first
    // image's installer, else what is wrong, one a line: an image mtools cannot read,
    // a first image that holds no installer, a later one that holds no volume file.
    std::string open(const std::vector<std::string> &images);
    const std::string &installer() const { return installer_; }

private:
    std::string folder_, installer_;
};

}  // namespace mkinstall

#endif
