// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Cutting an installer into a disk set: the installer is read and checked by the
// installer's own payload reader, the disks are planned from what a floppy formatted
// by mformat holds, and disk 1's file (the program, the payload's first part, a
// version 3 trailer) and the volume files are made in memory, then written as folders
// (split) or images (image --set), put in place only when all of them are whole.
#include "set_write.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "build.h"
#include "inspect.h"
#include "locator_write.h"
#include "printable_path.h"
#include "progress.h"
#include "trailer_write.h"
#include "payload/crc32.h"
#include "payload/disk_set.h"
#include "payload/extract.h"
#include "payload/reader.h"
#include "platform/host/host.h"
#include "platform/little_endian.h"

namespace mkinstall {

namespace {

namespace fs = std::filesystem;

// The DOS name the payload reader opens the installer to cut by.
const char *const set_input_alias = "MKINSTALL.SET";

// The installer to cut, as the payload reader found it.
struct set_input {
    std::string shown;            // its path, printable
    uint64_t length = 0;          // of the installer as built: its locator's
    uint32_t payload_start = 0;   // the install header's file offset
    uint32_t payload_length = 0;  // through the terminating record
    uint32_t end_crc = 0;         // the terminating record's, from the trailer
    std::vector<trailer_file> files;  // the trailer's entries
    std::vector<uint8_t> bytes;   // the installer's `length` bytes
};

// The set's files: disk 1's installer file, then a volume file for each later disk.
struct set_disks {
    std::vector<uint8_t> first;
    std::vector<std::vector<uint8_t>> volumes;
};

// "2 disks".
std::string disks_text(size_t disks) { return std::to_string(disks) + (disks == 1 ? " disk" : " disks"); }

// Why a reader that found a payload cannot give a set: damage, no trailer, a trailer
// of another version than an installer of one file, no locator; "" when it can.
std::string input_problem(const vexo::payload_reader &r, vexo::payload_result found, const std::string &path) {
    // A set's disk 1 has a trailer of version 3, where its locator puts it (a reader that
    // does not know that version sees damage or a later format).
    uint8_t version[2] = {0, 0};
    if (r.located) {
        std::ifstream in(path, std::ios::binary);
        in.seekg(r.locator.trailer + vexo::trailer_head_version);
        in.read(reinterpret_cast<char *>(version), sizeof version);
    }
    if (vexo::get_u16(version) == vexo::trailer_version_set)
        return "is the first disk of a disk set already; cut the installer it was made from";
    if (found != vexo::result_ok) {
        const char *words = payload_result_words(found);
        return std::string("damaged: ") + (words ? words : "an unknown failure") + " ('mkinstall test' says more)";
    }
    if (r.checksums == vexo::checksums_none)
        return "has no integrity trailer (an installer from an older mkinstall); build it again to make a disk set";
    if (r.checksums == vexo::checksums_later) return "its integrity trailer is of a later format than this mkinstall knows";
    if (r.trailer.version != vexo::trailer_version_copies)
        return "its integrity trailer is of an older format; build it again to make a disk set";
    if (!r.located)
        return "has no locator (the program in front keeps no room for it in its MZ header), which a disk set needs";
    return "";
}

// The trailer's entries, as the reader holds them once the trailer is checked.
bool read_entries(vexo::payload_reader *r, std::vector<trailer_file> *files) {
    for (uint32_t i = 0; i < r->trailer.count; ++i) {
        vexo::trailer_entry e;
        if (!vexo::trailer_entry_get(&r->index, &r->trailer, i, &e)) return false;
        trailer_file f;
        f.record_offset = e.record_offset;
        f.data_crc = e.data_crc;
        std::copy(e.record, e.record + vexo::file_record_size, f.record.begin());
        files->push_back(f);
    }
    return true;
}

// Reads and checks the installer at `path` with the payload reader; "" with *in
// filled but for its bytes, else what is wrong with it.
std::string read_input(const std::string &path, set_input *in) {
    in->shown = printable_path(path);
    vexo::host::alias_file(set_input_alias, path);
    vexo::payload_reader r;
    vexo::reader_clear(&r);
    std::string problem;
    if (!vexo::open_payload(set_input_alias, &r)) {
        problem = r.in.handle == -1 ? "cannot be opened: " + std::string(strerror(errno))
                                    : "is not an installer (it holds no installer payload)";
    } else {
        vexo::payload_result found = vexo::check_payload(&r, vexo::transfer_buffer, vexo::transfer_buffer_size);
        problem = input_problem(r, found, path);
    }
    if (problem.empty()) {
        in->length = (uint32_t)r.locator.length;
        in->payload_start = (uint32_t)r.start;
        in->payload_length = (uint32_t)(r.trailer.start - r.start);
        in->end_crc = r.trailer.end_crc;
        if (!read_entries(&r, &in->files)) problem = "its integrity trailer cannot be read";
    }
    vexo::close_payload(&r);
    return problem;
}

// The installer's bytes, as far as its locator puts its end; "" or what went wrong.
std::string read_bytes(const std::string &path, set_input *in) {
    std::ifstream file(path, std::ios::binary);
    in->bytes.resize(in->length);
    if (file.read(reinterpret_cast<char *>(in->bytes.data()), (std::streamsize)in->length)) return "";
    return "cannot be read: " + std::string(strerror(errno ? errno : EIO));
}

// Disk 1's file: the program with its locator made for this file, the payload's first
// part with the header marked as of the extended format, and the version 3 trailer.
std::vector<uint8_t> first_disk(const set_input &in, const std::vector<uint32_t> &ends,
                                const std::array<uint8_t, vexo::set_identity_size> &identity) {
    const uint8_t *payload = in.bytes.data() + in.payload_start;
    std::vector<uint8_t> disk(in.bytes.begin(), in.bytes.begin() + in.payload_start + ends[0]);
    uint8_t *header = disk.data() + in.payload_start;
    if (vexo::get_u16(payload + vexo::install_header_magic_2) == vexo::payload_magic_2)
        vexo::put_u16(header + vexo::install_header_magic_2, vexo::payload_magic_2_folders);
    trailer_facts facts{in.payload_length, vexo::crc32_add(0, header, vexo::install_header_size), in.end_crc};
    set_section set{identity, ends};
    std::vector<uint8_t> trailer = trailer_bytes(facts, in.files, vexo::trailer_version_set, &set);
    std::vector<uint8_t> program(disk.begin(), disk.begin() + in.payload_start);
    std::vector<uint8_t> locator = locator_bytes(program, disk.size() + trailer.size(), disk.size());
    std::copy(locator.begin(), locator.end(), disk.begin() + vexo::locator_at);
    disk.insert(disk.end(), trailer.begin(), trailer.end());
    return disk;
}

// The disks' files for the part ends `ends`.
set_disks cut(const set_input &in, const std::vector<uint32_t> &ends) {
    set_disks disks;
    const uint32_t installer_crc = vexo::crc32_add(0, in.bytes.data(), (uint32_t)in.bytes.size());
    std::array<uint8_t, vexo::set_identity_size> identity = set_identity(installer_crc, ends);
    disks.first = first_disk(in, ends, identity);
    for (size_t k = 1; k < ends.size(); ++k) {
        uint32_t start = ends[k - 1], length = ends[k] - start;
        std::vector<uint8_t> volume(vexo::volume_header_size);
        vexo::volume_header_bytes(identity.data(), (uint16_t)(k + 1), (uint16_t)ends.size(), start, length,
                                  volume.data());
        const uint8_t *part = in.bytes.data() + in.payload_start + start;
        volume.insert(volume.end(), part, part + length);
        disks.volumes.push_back(std::move(volume));
    }
    return disks;
}

// Everything a set is made from, checked, planned and cut.
struct set_work {
    std::vector<disk_file> files;  // the installer, then the other files for disk 1
    set_input in;
    std::vector<uint32_t> ends;    // empty: the installer fits one disk as it is
    set_disks disks;
    // Disk `k`'s files (from 1), each with its DOS name: disk 1's installer file
    // (the installer itself when it fits one disk) and the other files, or a volume.
    std::vector<disk_file> disk(size_t k) const {
        if (ends.empty()) return files;
        std::vector<disk_file> on(k == 1 ? files : std::vector<disk_file>{files[0]});
        on[0].bytes = k == 1 ? &disks.first : &disks.volumes[k - 2];
        on[0].size = on[0].bytes->size();
        if (k > 1) on[0].name = volume_name(k);
        return on;
    }
    size_t count() const { return ends.empty() ? 1 : ends.size(); }
    // Disk `k`'s volume file's name, after the installer's on disk 1.
    std::string volume_name(size_t k) const {
        char name[16];  // an 8.3 name's 12 characters and the NUL
        vexo::volume_file_name(files[0].name.c_str(), (uint16_t)k, name, sizeof name);
        return name;
    }
};

// Another file for disk 1 named as a volume file is, which would take its place where
// every disk's files are copied into one folder; "" or the problem's line.
std::string volume_name_problem(const set_work &work) {
    for (size_t k = 2; k <= work.count() && !work.ends.empty(); ++k) {
        const std::string volume = work.volume_name(k);
        for (size_t i = 1; i < work.files.size(); ++i)
            if (work.files[i].name == volume)
                return "mkinstall: " + printable_path(work.files[i].host) + ": has the name of disk " +
                       std::to_string(k) + "'s volume file; give it another\n";
    }
    return "";
}

// Checks the inputs, reads the installer and plans and cuts the set for the floppy
// size asked for; false with every problem said on stderr.
bool prepare(const image_options &options, set_work *work) {
    image_options inputs = options;
    inputs.output.clear();  // the outputs are checked by their command
    std::string problems = disk_files(inputs, &work->files);
    if (!problems.empty()) {
        fputs(problems.c_str(), stderr);
        return false;
    }
    std::string problem = read_input(options.installer, &work->in);
    uint64_t free_bytes = 0;
    uint32_t cluster = 0;
    if (problem.empty()) {
        std::string failure = floppy_space(options.size_kb, &free_bytes, &cluster);
        if (!failure.empty()) {
            fputs(failure.c_str(), stderr);
            return false;
        }
        set_sizes sizes{work->in.length, work->in.payload_start, work->in.payload_length,
                        (uint32_t)work->in.files.size(), 0, free_bytes, cluster};
        for (size_t i = 1; i < work->files.size(); ++i) sizes.others += on_disk(work->files[i].size, cluster);
        problem = plan_set(sizes, &work->ends);
        if (problem.empty() && !work->ends.empty()) problem = read_bytes(options.installer, &work->in);
    }
    if (!problem.empty()) {
        fprintf(stderr, "mkinstall: %s: %s\n", work->in.shown.c_str(), problem.c_str());
        return false;
    }
    if (!(problem = volume_name_problem(*work)).empty()) {
        fputs(problem.c_str(), stderr);
        return false;
    }
    if (!work->ends.empty()) work->disks = cut(work->in, work->ends);
    return true;
}

// Writes the disk's file `f` into the folder `folder` (new), executable as build
// makes an installer with `program`, noted until *fds are done with; "" or what went
// wrong.
std::string write_disk_file(const std::string &folder, const disk_file &f, bool program, std::vector<int> *fds) {
    std::string path = folder + "/" + f.name;
    vexo::host::hold_ending_signals(true);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, program ? 0777 : 0666);
    int error = errno;
    if (fd >= 0) vexo::host::note_file_being_written(fd, path);
    vexo::host::hold_ending_signals(false);
    if (fd < 0) return "mkinstall: " + printable_path(path) + ": cannot be written: " + strerror(error) + "\n";
    fds->push_back(fd);
    if (!copy_into(fd, f)) return "mkinstall: " + printable_path(path) + ": cannot be written: " + strerror(errno) + "\n";
    return "";
}

// Removes the folder `path` and what split wrote into it.
void remove_tree(const std::string &path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// The folder DIR of split: a new name or an empty folder, which the set's folder
// replaces at the end; "" or why not.
std::string folder_problem(const std::string &dir) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) return "";
    if (!S_ISDIR(st.st_mode)) return printable_path(dir) + ": is not a folder; split writes a new or empty folder";
    std::error_code ec;
    if (!fs::is_empty(dir, ec))
        return printable_path(dir) + ": is not empty; split writes a new or empty folder, so that no disk of another set is left in it";
    return "";
}

// "out/" as "out".
std::string without_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Writes every disk's files into DISK1, DISK2, ... of `staging`; "" or what went wrong.
std::string write_disks(const set_work &work, const std::string &staging, std::vector<int> *fds) {
    mode_t mask = umask(0);
    umask(mask);
    uint64_t total = 0;
    for (size_t k = 1; k <= work.count(); ++k)
        for (const disk_file &f : work.disk(k)) total += f.size;
    progress_walk shown(work.count(), total);
    for (size_t k = 1; k <= work.count(); ++k) {
        std::string folder = staging + "/DISK" + std::to_string(k);
        if (mkdir(folder.c_str(), 0777) != 0)
            return "mkinstall: " + printable_path(folder) + ": cannot be made: " + strerror(errno) + "\n";
        const std::vector<disk_file> on = work.disk(k);
        for (size_t i = 0; i < on.size(); ++i) {
            std::string failure = write_disk_file(folder, on[i], k == 1 && i == 0, fds);
            if (!failure.empty()) return failure;
            progress_bytes(on[i].size);
        }
        progress_file_done("DISK" + std::to_string(k));
    }
    return chmod(staging.c_str(), 0777 & ~mask) == 0
               ? ""
               : "mkinstall: " + printable_path(staging) + ": cannot be written: " + strerror(errno) + "\n";
}

// The image names of the set, from `output`.
std::vector<std::string> image_names(const std::string &output, size_t count) {
    std::vector<std::string> names;
    for (size_t k = 1; k <= count; ++k) names.push_back(set_image_name(output, (int)k));
    return names;
}

// Each image name as build's -o: a regular file or a new name, and none of the inputs;
// "" or every problem.
std::string outputs_problem(const std::vector<std::string> &outputs, const image_options &options) {
    std::string problems;
    std::vector<std::string> inputs = {options.installer};
    inputs.insert(inputs.end(), options.files.begin(), options.files.end());
    for (const std::string &output : outputs) {
        std::string problem = output_problem(output);
        if (!problem.empty()) problems += "mkinstall: " + problem + "\n";
        for (const std::string &input : inputs)
            if (is_output_file(input, output))
                problems += "mkinstall: " + printable_path(input) + ": is the output file " + printable_path(output) + "\n";
    }
    return problems;
}

// "a.img, b.img and c.img".
std::string listed(const std::vector<std::string> &names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + printable_path(names[i]);
    return text;
}

// How to use the images in an emulator, on stdout.
void say_how_to_use(const std::vector<std::string> &names, int size_kb) {
    std::string all;
    for (const std::string &name : names) all += " " + printable_path(name);
    if (names.size() == 1) {
        printf("%s: the installer fits one %d KB disk.\nDOSBox: imgmount a%s -t floppy\n", all.c_str() + 1, size_kb,
               all.c_str());
        return;
    }
    printf("%s: a set of %s of %d KB.\n", listed(names).c_str(), disks_text(names.size()).c_str(), size_kb);
    printf("DOSBox Staging and DOSBox-X mount them all as drive A: with\n"
           "    imgmount a%s -t floppy\n"
           "  and, when the installer asks for the next disk, swap it in (Ctrl-F4 in DOSBox\n"
           "  Staging; the Drive menu's swap in DOSBox-X) and press Enter.\n",
           all.c_str());
    printf("DOSBox 0.74 mounts one floppy image at a time: mount a folder as A: (mount a DIR\n"
           "  -t floppy) and put the next disk's files in it at each prompt (mcopy -i IMAGE\n"
           "  '::*' DIR), or copy every disk's files into one folder and install from there:\n"
           "  the installer then asks for no disk.\n");
}

}  // namespace

std::string plan_set(const set_sizes &sizes, std::vector<uint32_t> *ends) {
    ends->clear();
    if (on_disk(sizes.installer, sizes.cluster) + sizes.others <= sizes.free_bytes) return "";
    if (sizes.others >= sizes.free_bytes)
        return "the other files need " + grouped(sizes.others) + " bytes on disk 1, but a floppy of this size holds " +
               grouped(sizes.free_bytes) + ": there is no room for the installer";
    const uint64_t first = sizes.free_bytes - sizes.others, later = sizes.free_bytes - vexo::volume_header_size;
    // The trailer grows by a part end for each disk, so that disk 1 holds less of the
    // payload as the set grows: from 2 disks on, until the count stays as it is.
    for (uint64_t disks = 2;;) {
        uint64_t fixed = (uint64_t)sizes.program + trailer_size(sizes.files, disks);
        // Disk 1 holds the install header at least, so that it is known as an installer.
        if (first < fixed + vexo::install_header_size)
            return "its program and integrity trailer need " + grouped(fixed + vexo::install_header_size) +
                   " bytes on disk 1 with the install header, but " + grouped(first) +
                   " are left there: use bigger disks";
        uint64_t part = std::min<uint64_t>(first - fixed, sizes.payload);
        uint64_t needed = 1 + (sizes.payload - part + later - 1) / later;
        if (needed > vexo::disk_set_max)
            return "needs " + disks_text(needed) + " of this size, and a set has at most " +
                   std::to_string(vexo::disk_set_max) + ": use bigger disks";
        if (needed != disks) {  // never fewer: disk 1 holds less as the count grows
            disks = needed;
            continue;
        }
        uint64_t end = part;
        ends->push_back((uint32_t)end);
        for (uint64_t k = 2; k <= disks; ++k) {
            end = std::min<uint64_t>(end + later, sizes.payload);
            ends->push_back((uint32_t)end);
        }
        return "";
    }
}

std::string set_image_name(const std::string &output, int number) {
    // The number goes in front of the last name's extension, where it has one (a
    // leading dot starts no extension).
    size_t name = output.rfind('/') == std::string::npos ? 0 : output.rfind('/') + 1;
    size_t dot = output.rfind('.');
    if (dot == std::string::npos || dot <= name) dot = output.size();
    return output.substr(0, dot) + std::to_string(number) + output.substr(dot);
}

std::string set_label(const std::string &label, int number) {
    std::string digits = std::to_string(number);
    return label.substr(0, 11 - digits.size()) + digits;
}

int run_split(const image_options &options) {
    const std::string dir = without_slash(options.output);
    std::string problem = folder_problem(dir);
    if (!problem.empty()) {
        fprintf(stderr, "mkinstall: %s\n", problem.c_str());
        return 1;
    }
    set_work work;
    if (!prepare(options, &work)) return 1;
    // Written into a folder beside DIR, renamed over it once every disk is whole.
    std::error_code ec;
    fs::path parent = fs::path(dir).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    std::string staging = dir + ".XXXXXX";
    if (!mkdtemp(staging.data())) {
        fprintf(stderr, "mkinstall: %s: cannot be written: %s\n", printable_path(dir).c_str(), strerror(errno));
        return 1;
    }
    std::vector<int> fds;
    std::string failure = write_disks(work, staging, &fds);
    if (failure.empty() && rename(staging.c_str(), dir.c_str()) != 0)
        failure = "mkinstall: " + printable_path(dir) + ": cannot be written: " + strerror(errno) + "\n";
    for (int fd : fds) {
        vexo::host::file_written(fd);
        close(fd);
    }
    if (!failure.empty()) {
        remove_tree(staging);
        fputs(failure.c_str(), stderr);
        return 1;
    }
    size_t n = work.count();
    printf("%s: %s of %d KB (DISK1%s): copy each folder's files onto a floppy of its own.\n",
           printable_path(dir).c_str(), disks_text(n).c_str(), options.size_kb,
           n == 1 ? "" : (" to DISK" + std::to_string(n)).c_str());
    return 0;
}

int run_image_set(const image_options &options) {
    set_work work;
    if (!prepare(options, &work)) return 1;
    std::vector<std::string> names = image_names(options.output, work.count());
    std::string problems = outputs_problem(names, options);
    if (!problems.empty()) {
        fputs(problems.c_str(), stderr);
        return 1;
    }
    image_batch images;
    std::string failure;
    {
        progress_walk shown(work.count(), (uint64_t)options.size_kb * 1024 * work.count());
        for (size_t k = 1; k <= work.count() && failure.empty(); ++k) {
            image_options disk = options;
            disk.label = set_label(options.label, (int)k);
            failure = images.add(disk, names[k - 1], work.disk(k));
            progress_bytes((uint64_t)options.size_kb * 1024);
            progress_file_done(names[k - 1]);
        }
    }
    if (failure.empty()) failure = images.commit();
    if (!failure.empty()) {
        fputs(failure.c_str(), stderr);
        return 1;
    }
    say_how_to_use(names, options.size_kb);
    // An image of a bigger set made before under these names is not this set's.
    const std::string next = set_image_name(options.output, (int)names.size() + 1);
    struct stat st;
    if (lstat(next.c_str(), &st) == 0)
        fprintf(stderr, "mkinstall: warning: %s is not one of this set's images; left as it is\n",
                printable_path(next).c_str());
    return 0;
}

}  // namespace mkinstall
