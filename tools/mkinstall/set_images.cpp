// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Copying a set's images out: each image's files into a folder of its own first, so
// that what each holds is known, then all of them into the one folder the installer
// is read from.
#include "set_images.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "image.h"
#include "inspect.h"
#include "printable_path.h"
#include "payload/disk_set.h"

namespace mkinstall {

namespace {

namespace fs = std::filesystem;

// Whether the file at `path` starts with a volume header's magic.
bool is_volume(const std::string &path) {
    char magic[vexo::volume_magic_size];
    std::ifstream in(path, std::ios::binary);
    return in.read(magic, sizeof magic) && std::equal(magic, magic + sizeof magic, vexo::volume_magic);
}

// The files of `folder`, in name order.
std::vector<fs::path> files_of(const std::string &folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// What image `number` (from 1) holds that the set needs: the installer on the first,
// a volume file on each later one; "" when it is there, else what is missing. The
// installer's path, in the set's folder, in *installer.
std::string needed_file(const std::vector<fs::path> &files, size_t number, const std::string &set,
                        std::string *installer) {
    for (const fs::path &f : files) {
        if (number > 1 ? is_volume(f.string()) : holds_payload(f.string())) {
            if (number == 1) *installer = set + "/" + f.filename().string();
            return "";
        }
    }
    return number > 1 ? "holds no volume file of a disk set (SETUP.002, ...)"
                      : "holds no installer (give the set's first disk first)";
}

}  // namespace

bool is_floppy_image(const std::string &path) {
    // Only a file of a floppy's size is read: an installer's reads stay its reader's.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (std::none_of(std::begin(floppy_sizes), std::end(floppy_sizes),
                     [&](int kb) { return st.st_size == (off_t)kb * 1024; }))
        return false;
    char mz[2] = {0, 0};
    std::ifstream in(path, std::ios::binary);
    in.read(mz, sizeof mz);
    uint64_t free_bytes;
    uint32_t cluster;
    return !(mz[0] == 'M' && mz[1] == 'Z') && free_space(path, &free_bytes, &cluster);
}

set_images::~set_images() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string set_images::open(const std::vector<std::string> &images) {
    folder_ = fs::temp_directory_path().string() + "/mkinstall-set.XXXXXX";
    if (!mkdtemp(folder_.data())) {
        std::string why = strerror(errno);
        folder_.clear();
        return "mkinstall: " + printable_path(fs::temp_directory_path().string()) + ": cannot make a folder: " + why + "\n";
    }
    const std::string &set = folder_;
    std::string problems;
    for (size_t k = 1; k <= images.size(); ++k) {
        const std::string &image = images[k - 1], own = folder_ + "/.disk" + std::to_string(k);
        ::mkdir(own.c_str(), 0700);
        // mcopy fails on an image that holds no file: what is missing is said below.
        // One that could not be started (said on stderr) reads no image.
        int copied = run_mtools({"mcopy", "-i", image, "-n", "-m", "::*", own + "/"}, false, true);
        if (copied == 127 || copied < 0) return "mkinstall: " + printable_path(image) + ": cannot be read without mcopy\n";
        std::vector<fs::path> files = files_of(own);
        std::string missing = needed_file(files, k, set, &installer_);
        if (!missing.empty()) problems += "mkinstall: " + printable_path(image) + ": " + missing + "\n";
        // A file of one name on two disks (a README on each) is taken from the first.
        std::error_code ec;
        for (const fs::path &f : files)
            if (!fs::exists(set + "/" + f.filename().string(), ec)) fs::rename(f, set + "/" + f.filename().string(), ec);
        fs::remove_all(own, ec);
    }
    return problems;
}

}  // namespace mkinstall
