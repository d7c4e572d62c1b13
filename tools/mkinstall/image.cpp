// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// `mkinstall image`: checks the files, formats an image of the size asked for with
// mformat, makes sure the files fit its clusters, copies them in with mcopy, and puts
// the image in place only when all of that worked.
//
// mtools is run with the user's configuration left out (MTOOLSRC=/dev/null) and its
// checks of disk geometry off. The same inputs give the same bytes: the volume serial
// number is a CRC-32 of the inputs, each file's date is fixed before mcopy keeps it
// (-m), and with SOURCE_DATE_EPOCH set mtools dates the label by it, in UTC.
#include "image.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "build.h"
#include "names.h"
#include "printable_path.h"
#include "payload/crc32.h"
#include "platform/host/host.h"
#include "platform/little_endian.h"

extern char **environ;

namespace mkinstall {

const int floppy_sizes[5] = {360, 720, 1200, 1440, 2880};

namespace {

namespace fs = std::filesystem;

// Reads the facts of one file for the disk, the installer when `installer`; false with
// a line added to *problems.
bool collect(const std::string &path, bool installer, const image_options &options, disk_file *file,
             std::string *problems) {
    struct stat st;
    std::string why;
    if (stat(path.c_str(), &st) != 0) {
        *problems += "mkinstall: " + printable_path(path) + ": no such file\n";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *problems += "mkinstall: " + printable_path(path) + ": is not a regular file\n";
        return false;
    }
    if (access(path.c_str(), R_OK) != 0) {
        *problems += "mkinstall: " + printable_path(path) + ": cannot be read\n";
        return false;
    }
    // The installer may be given its name on the disk (--name); another file has its own.
    std::string host_name = fs::path(path).filename().string();
    file->name = installer && !options.name.empty() ? options.name : dos_name(host_name, &why);
    if (file->name.empty()) {
        std::string suggestion = suggest_dos_name(host_name);
        std::string hint = suggestion.empty() ? ""
                           : installer        ? "; try --name " + suggestion
                                              : "; try a copy named " + suggestion;
        *problems += "mkinstall: " + printable_path(path) + ": not a DOS 8.3 name (" + why + ")" + hint + "\n";
        return false;
    }
    file->host = path;
    file->size = (uint64_t)st.st_size;
    file->when = options.epoch >= 0 && (int64_t)st.st_mtime > options.epoch ? (time_t)options.epoch : st.st_mtime;
    return true;
}

}  // namespace

std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

int run_mtools(const std::vector<std::string> &argv, bool utc, bool quiet) {
    pid_t parent = getpid(), pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Ended with mkinstall, by whatever ends it (a signal that removes the image).
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
        setenv("MTOOLSRC", "/dev/null", 1);
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
        if (utc) setenv("TZ", "UTC0", 1);
        // Quiet, the program's messages go nowhere, but that it is missing is said.
        int said = quiet ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : STDERR_FILENO;
        int null = quiet ? open("/dev/null", O_WRONLY) : -1;
        if (null >= 0) dup2(null, STDERR_FILENO);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        dprintf(said < 0 ? STDERR_FILENO : said, "mkinstall: cannot run %s (%s): install mtools\n", args[0], strerror(errno));
        _exit(127);
    }
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool free_space(const std::string &image, uint64_t *free_bytes, uint32_t *cluster_bytes) {
    uint8_t boot[512];
    std::ifstream in(image, std::ios::binary);
    if (!in.read(reinterpret_cast<char *>(boot), sizeof boot)) return false;
    uint32_t sector = vexo::get_u16(boot + 0x0B), per_cluster = boot[0x0D];
    uint32_t reserved = vexo::get_u16(boot + 0x0E), fats = boot[0x10];
    uint32_t root_sectors = (vexo::get_u16(boot + 0x11) * 32u + sector - 1) / (sector ? sector : 1);
    uint32_t total = vexo::get_u16(boot + 0x13), per_fat = vexo::get_u16(boot + 0x16);
    uint32_t system = reserved + fats * per_fat + root_sectors;
    if (!sector || !per_cluster || total <= system) return false;
    *cluster_bytes = sector * per_cluster;
    *free_bytes = (uint64_t)((total - system) / per_cluster) * *cluster_bytes;
    return true;
}

namespace {

// The volume serial number: a CRC-32 of the label, the names and the contents.
uint32_t serial_of(const image_options &options, const std::vector<disk_file> &files) {
    auto bytes = [](const char *p) { return reinterpret_cast<const uint8_t *>(p); };
    uint32_t crc = vexo::crc32_add(0, bytes(options.label.data()), (uint32_t)options.label.size());
    for (const disk_file &f : files) {
        crc = vexo::crc32_add(crc, bytes(f.name.c_str()), (uint32_t)f.name.size() + 1);
        if (f.bytes) {
            crc = vexo::crc32_add(crc, f.bytes->data(), (uint32_t)f.bytes->size());
            continue;
        }
        std::ifstream in(f.host, std::ios::binary);
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            crc = vexo::crc32_add(crc, bytes(buffer), (uint32_t)in.gcount());
    }
    return crc;
}

// "" when the files fit the image's clusters, else how far they are over.
std::string fit_problem(const std::vector<disk_file> &files, int size_kb, uint64_t free_bytes, uint32_t cluster) {
    uint64_t needed = 0;
    for (const disk_file &f : files) needed += on_disk(f.size, cluster);
    if (needed <= free_bytes) return "";
    std::string what = files.size() == 1 ? files[0].name + " needs " : files[0].name + " and the other files need ";
    return "mkinstall: " + what + grouped(needed) + " bytes on the disk, but a " + std::to_string(size_kb) +
           " KB floppy holds " + grouped(free_bytes) + ": " + grouped(needed - free_bytes) + " bytes too many\n";
}

// Writes all `n` bytes of `data` to `to`; false when that fails.
bool write_all(int to, const char *data, size_t n) {
    while (n) {
        ssize_t done = write(to, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        n -= (size_t)done;
    }
    return true;
}

}  // namespace

bool copy_into(int to, const disk_file &from) {
    bool ok = ftruncate(to, 0) == 0 && lseek(to, 0, SEEK_SET) == 0;
    if (ok && from.bytes) {
        ok = write_all(to, reinterpret_cast<const char *>(from.bytes->data()), from.bytes->size());
    } else if (ok) {
        int in = open(from.host.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return false;
        char buffer[65536];
        ssize_t n;
        while (ok && (n = read(in, buffer, sizeof buffer)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0 && write_all(to, buffer, (size_t)n);
        }
        close(in);
    }
    struct timespec times[2] = {{from.when, 0}, {from.when, 0}};
    return ok && futimens(to, times) == 0;
}

namespace {

// Formats `image`, checks that the files fit, and copies them in one by one through
// the scratch file `scratch` (descriptor `fd`), where each gets its date; "" on
// success, else what went wrong.
std::string fill_image(const image_options &options, const std::vector<disk_file> &files, const std::string &image,
                       const std::string &scratch, int fd) {
    bool utc = options.epoch >= 0;
    char serial[9];
    snprintf(serial, sizeof serial, "%08X", serial_of(options, files));
    if (run_mtools({"mformat", "-i", image, "-f", std::to_string(options.size_kb), "-v", options.label, "-N", serial,
                    "::"},
                   utc) != 0)
        return "mkinstall: mformat could not format the image\n";
    uint64_t free_bytes = 0;
    uint32_t cluster = 0;
    if (!free_space(image, &free_bytes, &cluster)) return "mkinstall: mformat wrote no FAT12 boot sector\n";
    std::string problem = fit_problem(files, options.size_kb, free_bytes, cluster);
    if (!problem.empty()) return problem;
    for (const disk_file &f : files) {
        if (!copy_into(fd, f)) return "mkinstall: cannot copy " + printable_path(f.host) + "\n";
        if (run_mtools({"mcopy", "-m", "-i", image, scratch, "::" + f.name}, utc) != 0)
            return "mkinstall: mcopy could not copy " + printable_path(f.host) + " onto the image\n";
    }
    return "";
}

}  // namespace

std::string label_problem(std::string *label) {
    *label = ascii_upper(*label);
    const std::string quoted = "'" + printable(label->data(), label->size()) + "'";
    if (label->empty()) return "a volume label has 1 to 11 characters";
    if (label->size() > 11)
        return quoted + " has " + std::to_string(label->size()) + " characters; a volume label has 1 to 11";
    if ((*label)[0] == ' ') return quoted + " is not a volume label: it cannot start with a blank";
    for (unsigned char c : *label)
        if (c < ' ' || c > '~' || strchr("\"*+,./:;<=>?[\\]|", c))
            return quoted + " is not a volume label: it cannot hold '" + printable((const char *)&c, 1) + "'";
    return "";
}

std::string disk_name_problem(std::string *name) {
    std::string why, dos = dos_name(*name, &why);
    if (dos.empty()) return "'" + printable(name->data(), name->size()) + "' is not a DOS 8.3 name (" + why + ")";
    *name = dos;
    return "";
}

std::string floppy_size_words() {
    std::string words;
    const size_t count = sizeof floppy_sizes / sizeof floppy_sizes[0];
    for (size_t i = 0; i < count; ++i)
        words += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::to_string(floppy_sizes[i]);
    return words;
}

std::string floppy_size_problem(const std::string &word, int *kb) {
    for (int size : floppy_sizes)
        if (word == std::to_string(size)) {
            *kb = size;
            return "";
        }
    return "'" + word + "' is not a floppy size; use " + floppy_size_words() + " (KB)";
}

std::string disk_files(const image_options &options, std::vector<disk_file> *files) {
    std::string problems;
    // The output as build's: a regular file or a new name, and none of the inputs.
    std::string output = output_problem(options.output);
    if (!output.empty()) problems += "mkinstall: " + output + "\n";
    std::vector<std::string> paths = {options.installer};
    paths.insert(paths.end(), options.files.begin(), options.files.end());
    for (const std::string &path : paths) {
        if (is_output_file(path, options.output)) {
            problems += "mkinstall: " + printable_path(path) + ": is the output file " + printable_path(options.output) + "\n";
            continue;
        }
        disk_file f;
        if (!collect(path, &path == &paths[0], options, &f, &problems)) continue;
        for (const disk_file &other : *files)
            if (other.name == f.name)
                problems += "mkinstall: " + printable_path(path) + ": " + f.name + " is on the disk already (" + printable_path(other.host) + ")\n";
        files->push_back(f);
    }
    if (!files->empty() && (*files)[0].host == options.installer && !vexo::host::is_dos_program(options.installer))
        problems += "mkinstall: " + printable_path(options.installer) + ": not a DOS program (an installer starts with MZ)\n";
    return problems;
}

std::string floppy_space(int size_kb, uint64_t *free_bytes, uint32_t *cluster) {
    std::string image;
    const std::string temporary = fs::temp_directory_path().string();
    int fd = create_temp(temporary + "/mkinstall-floppy", &image);
    if (fd < 0) return "mkinstall: " + printable_path(temporary) + ": cannot make a scratch file: " + strerror(errno) + "\n";
    std::string failure;
    if (ftruncate(fd, (off_t)size_kb * 1024) != 0)
        failure = "mkinstall: " + printable_path(image) + ": cannot be written: " + strerror(errno) + "\n";
    else if (run_mtools({"mformat", "-i", image, "-f", std::to_string(size_kb), "::"}, false) != 0)
        failure = "mkinstall: mformat could not format the image\n";
    else if (!free_space(image, free_bytes, cluster))
        failure = "mkinstall: mformat wrote no FAT12 boot sector\n";
    vexo::host::file_written(fd);
    close(fd);
    unlink(image.c_str());
    return failure;
}

image_batch::~image_batch() {
    for (const pending &p : images_) {
        vexo::host::file_written(p.fd);
        close(p.fd);
        if (!committed_) unlink(p.temp.c_str());
    }
    if (scratch_fd_ < 0) return;
    vexo::host::file_written(scratch_fd_);
    close(scratch_fd_);
    unlink(scratch_.c_str());
}

std::string image_batch::add(const image_options &options, const std::string &output, const std::vector<disk_file> &files) {
    // Written beside the output and moved over it at the end: no half-made image. It
    // and the scratch file, in the temporary folder, stay noted as being written until
    // then, so that a signal that ends mkinstall removes both (and mtools ends with it).
    pending image;
    image.output = output;
    image.fd = create_temp(output, &image.temp);
    if (image.fd < 0) return "mkinstall: " + printable_path(output) + ": cannot be written: " + strerror(errno) + "\n";
    images_.push_back(image);
    const std::string temporary = fs::temp_directory_path().string();
    if (scratch_fd_ < 0 && (scratch_fd_ = create_temp(temporary + "/mkinstall-image", &scratch_)) < 0)
        return "mkinstall: " + printable_path(temporary) + ": cannot make a scratch file: " + strerror(errno) + "\n";
    mode_t mask = umask(0);
    umask(mask);
    if (ftruncate(image.fd, (off_t)options.size_kb * 1024) != 0 || fchmod(image.fd, 0666 & ~mask) != 0)
        return "mkinstall: " + output + ": cannot be written: " + strerror(errno) + "\n";
    return fill_image(options, files, image.temp, scratch_, scratch_fd_);
}

std::string image_batch::commit() {
    for (const pending &p : images_)
        if (rename(p.temp.c_str(), p.output.c_str()) != 0)
            return "mkinstall: " + p.output + ": cannot be written: " + strerror(errno) + "\n";
    committed_ = true;
    return "";
}

int run_image(const image_options &options) {
    std::vector<disk_file> files;
    std::string problems = disk_files(options, &files);
    if (!problems.empty()) {
        fputs(problems.c_str(), stderr);
        return 1;
    }
    image_batch images;
    std::string failure = images.add(options, options.output, files);
    if (failure.empty()) failure = images.commit();
    if (failure.empty()) return 0;
    fputs(failure.c_str(), stderr);
    return 1;
}

}  // namespace mkinstall
