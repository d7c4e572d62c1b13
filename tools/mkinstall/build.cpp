// Building an installer: the stub's image and relocation table, the install header,
// a record and the data of each file (LZW-coded or stored), the terminating record.
// The output is written to a temporary file beside it and renamed into place.
#include "build.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "embedded_stub.h"
#include "lzw_parse.h"
#include "names.h"
#include "payload/crc32.h"
#include "payload/payload.h"
#include "payload/trailer.h"
#include "stub.h"
#include "trailer_write.h"

namespace fs = std::filesystem;

namespace mkinstall {

namespace {

// One file to install.
struct product_file {
    std::string path;  // host path
    std::string name;  // DOS name in the record
    int64_t size;      // bytes when it was looked at
    dos_stamp stamp;
};

// A refusal: the message is printed and the build stops.
struct refusal {
    std::string message;
};

// Appends a little-endian field.
void put_u16(std::vector<uint8_t> *out, uint16_t v) {
    uint8_t field[2];
    vexo::put_u16(field, v);
    out->insert(out->end(), field, field + sizeof field);
}

void put_u32(std::vector<uint8_t> *out, uint32_t v) {
    uint8_t field[4];
    vexo::put_u32(field, v);
    out->insert(out->end(), field, field + sizeof field);
}

// The product file at `path`, after the checks a regular file must pass.
product_file product_file_at(const std::string &path, const std::string &file_name) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw refusal{path + ": cannot be read: " + strerror(errno)};
    if (S_ISDIR(st.st_mode))
        throw refusal{path + ": is a directory; an installer holds no directories"};
    if (!S_ISREG(st.st_mode)) throw refusal{path + ": is not a regular file"};
    if (st.st_size == 0) throw refusal{path + ": is empty; an installer cannot hold an empty file"};
    if (st.st_size > 0x7FFFFFFF) throw refusal{path + ": is 2 GiB or larger"};
    std::string why;
    product_file f{path, dos_name(file_name, &why), (int64_t)st.st_size, {}};
    if (f.name.empty()) throw refusal{path + ": has no DOS 8.3 name: " + why};
    bool clamped;
    f.stamp = dos_stamp_of(st.st_mtime, &clamped);
    if (clamped)
        fprintf(stderr, "mkinstall: note: %s: its date lies outside 1980-2107; it gets %s\n", path.c_str(),
                format_stamp(f.stamp.time, f.stamp.date).c_str());
    return f;
}

// The files of the sources in order: a file as given, a directory's files by name.
// The output, when it exists already, is no product file: given as a source it is
// refused; found in a directory (an installer built into its product folder before)
// it is left out, so that a rebuild in place does not pack the old installer.
std::vector<product_file> gather(const std::vector<std::string> &sources, const std::string &output) {
    struct stat out_st;
    bool out_exists = stat(output.c_str(), &out_st) == 0;
    auto is_output = [&](const std::string &path) {  // under any name or link
        struct stat st;
        return out_exists && stat(path.c_str(), &st) == 0 && st.st_dev == out_st.st_dev && st.st_ino == out_st.st_ino;
    };
    std::vector<product_file> files;
    for (const std::string &source : sources) {
        std::error_code ec;
        if (!fs::is_directory(source, ec)) {
            if (is_output(source)) throw refusal{output + " is one of the sources"};
            files.push_back(product_file_at(source, fs::path(source).filename().string()));
            continue;
        }
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(source, ec))
            names.push_back(entry.path().filename().string());
        if (ec) throw refusal{source + ": cannot be read: " + ec.message()};
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            std::string path = (fs::path(source) / name).string();
            if (is_output(path)) {
                fprintf(stderr, "mkinstall: note: %s: is the output file; left out\n", path.c_str());
                continue;
            }
            files.push_back(product_file_at(path, name));
        }
    }
    std::map<std::string, std::string> seen;  // DOS name -> host path
    for (const product_file &f : files) {
        auto [it, fresh] = seen.emplace(f.name, f.path);
        if (!fresh) throw refusal{f.path + " and " + it->second + ": both become " + f.name};
    }
    return files;
}

// The whole content of a file.
std::vector<uint8_t> read_bytes(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        int error = errno;
        if (fd >= 0) close(fd);
        throw refusal{path + ": cannot be read: " + strerror(error)};
    }
    std::vector<uint8_t> bytes((size_t)st.st_size + 1);
    size_t at = 0;
    ssize_t n = 0;
    // Up to the end of the file, also when it grew since it was looked at.
    while ((n = read(fd, bytes.data() + at, bytes.size() - at)) > 0)
        if ((at += (size_t)n) == bytes.size()) bytes.resize(bytes.size() * 2);
    int error = errno;
    close(fd);
    if (n < 0) throw refusal{path + ": cannot be read: " + strerror(error)};
    bytes.resize(at);
    return bytes;
}

// The bytes ahead of the payload, from --stub or the built-in stub.
std::vector<uint8_t> stub_bytes(const std::string &stub_path) {
    std::vector<uint8_t> stub;
    if (stub_path.empty()) {
        const unsigned char *data;
        size_t size;
        if (!embedded_stub(&data, &size))
            throw refusal{"this mkinstall has no installer program built in: give one with --stub FILE"};
        stub.assign(data, data + size);
    } else {
        struct stat st;
        if (stat(stub_path.c_str(), &st) != 0) throw refusal{stub_path + ": cannot be read: " + strerror(errno)};
        if (!S_ISREG(st.st_mode)) throw refusal{stub_path + ": is not a regular file"};
        stub = read_bytes(stub_path);
    }
    std::vector<uint8_t> prefix;
    std::string error;
    if (!stub_prefix(stub, &prefix, &error))
        throw refusal{(stub_path.empty() ? std::string("the built-in stub") : stub_path) + ": " + error};
    return prefix;
}

// The 88-byte install header.
void put_header(std::vector<uint8_t> *out, int32_t space_kb, const std::string &dir) {
    put_u16(out, vexo::payload_magic_1);
    put_u16(out, vexo::payload_magic_2);
    put_u32(out, (uint32_t)space_kb);
    std::string field = dir;
    field.resize(vexo::default_dir_size, '\0');
    out->insert(out->end(), field.begin(), field.end());
}

// One file's record and data, coded as the method asks.
void put_file(std::vector<uint8_t> *out, const product_file &f, const std::vector<uint8_t> &data, coding method,
              lzw_effort effort) {
    std::vector<uint8_t> packed;
    if (method != coding::store) lzw_encode_parsed(data.data(), data.size(), effort, &packed);
    bool lzw = method == coding::lzw || (method == coding::automatic && packed.size() < data.size());
    put_u32(out, (uint32_t)data.size());
    std::string name = f.name;
    name.resize(vexo::record_name_size, '\0');
    out->insert(out->end(), name.begin(), name.end());
    out->push_back(lzw ? 1 : 0);
    put_u16(out, f.stamp.time);
    put_u16(out, f.stamp.date);
    const std::vector<uint8_t> &body = lzw ? packed : data;
    out->insert(out->end(), body.begin(), body.end());
}

// File positions in the format are signed 32-bit numbers: no installer is larger.
const uint64_t largest_installer = 0x7FFFFFFF;

// Refuses an installer that has reached `size` bytes.
void check_size(uint64_t size) {
    if (size > largest_installer)
        throw refusal{"the installer would have at least " + std::to_string(size) +
                      " bytes, more than the 2147483647 its file positions can reach"};
}

// The signals that end a build remove its temporary file first. The handler may only
// look at these: the name, and whether the file is there to remove.
const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction saved_actions[3];
bool caught[3];  // false where the signal was ignored: it stays so
char temp_to_remove[PATH_MAX];
volatile sig_atomic_t temp_pending = 0;

void remove_temp_and_raise(int sig) {
    if (temp_pending) unlink(temp_to_remove);
    raise(sig);  // SA_RESETHAND gave the signal its default action back: it ends the program
}

// Blocks or unblocks the ending signals, so that the handler never sees half a change.
void block_ending_signals(bool block) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : ending_signals) sigaddset(&set, sig);
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// Creates the temporary file beside `path` (its name in *temp) and has the ending
// signals remove it; -1 with errno set when it cannot be created.
int create_temp(const std::string &path, std::string *temp) {
    *temp = path + ".XXXXXX";
    block_ending_signals(true);
    int fd = mkstemp(temp->data());
    int error = errno;
    if (fd >= 0 && temp->size() < sizeof temp_to_remove) {
        memcpy(temp_to_remove, temp->c_str(), temp->size() + 1);
        temp_pending = 1;
        struct sigaction action = {};
        action.sa_handler = remove_temp_and_raise;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i) {
            sigaction(ending_signals[i], nullptr, &saved_actions[i]);
            caught[i] = saved_actions[i].sa_handler != SIG_IGN;
            if (caught[i]) sigaction(ending_signals[i], &action, nullptr);
        }
    }
    block_ending_signals(false);
    errno = error;
    return fd;
}

// The temporary file is renamed or removed: the signals get their handlers back.
void release_temp() {
    block_ending_signals(true);
    if (temp_pending) {
        temp_pending = 0;
        for (int i = 0; i < 3; ++i)
            if (caught[i]) sigaction(ending_signals[i], &saved_actions[i], nullptr);
    }
    block_ending_signals(false);
}

// Writes `bytes` to a temporary file beside `path` and renames it into place.
void write_atomically(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::string temp;
    int fd = create_temp(path, &temp);
    if (fd < 0) throw refusal{path + ": cannot be written: " + strerror(errno)};
    mode_t mask = umask(0);
    umask(mask);
    int error = fchmod(fd, 0777 & ~mask) == 0 ? 0 : errno;
    for (size_t at = 0; !error && at < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n > 0) at += (size_t)n;
        else if (n == 0 || errno != EINTR) error = n == 0 ? ENOSPC : errno;
    }
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error) unlink(temp.c_str());
    release_temp();
    if (error) throw refusal{path + ": cannot be written: " + strerror(error)};
}

}  // namespace

int run_build(const build_options &options) {
    try {
        std::string problem = default_dir_problem(options.default_dir);
        if (!problem.empty()) throw refusal{"default directory \"" + options.default_dir + "\": " + problem};
        std::string warning = default_dir_warning(options.default_dir);
        if (!warning.empty())
            fprintf(stderr, "mkinstall: warning: default directory \"%s\": DOS may not be able to create %s\n",
                    options.default_dir.c_str(), warning.c_str());
        std::vector<product_file> files = gather(options.sources, options.output);
        std::vector<uint8_t> out = stub_bytes(options.stub);
        size_t header_at = out.size();
        put_header(&out, 0, options.default_dir);
        // The terminating record and the integrity trailer come behind the files.
        uint64_t behind = vexo::file_record_size + vexo::trailer_fixed_size + (uint64_t)vexo::trailer_entry_size * files.size();
        // Stored files give the size before anything is read; coded ones as they go.
        if (options.method == coding::store) {
            uint64_t size = out.size() + behind;
            for (const product_file &f : files) size += vexo::file_record_size + (uint64_t)f.size;
            check_size(size);
        }
        uint64_t total = 0;
        std::vector<trailer_file> checks;
        for (const product_file &f : files) {
            std::vector<uint8_t> data = read_bytes(f.path);
            // The file may have changed since it was looked at.
            if (data.empty() || data.size() > 0x7FFFFFFF) throw refusal{f.path + ": changed while it was read"};
            total += data.size();
            checks.push_back({(uint32_t)(out.size() - header_at), vexo::crc32_add(0, data.data(), (uint32_t)data.size())});
            put_file(&out, f, data, options.method, options.effort);
            check_size(out.size() + behind);
        }
        out.insert(out.end(), vexo::file_record_size, 0);  // size 0 ends the list
        int64_t space = options.space_kb >= 0 ? options.space_kb : (int64_t)((total + 1023) / 1024);
        if (space > 0x7FFFFFFF) throw refusal{"the required space does not fit the header"};
        std::vector<uint8_t> header;
        put_header(&header, (int32_t)space, options.default_dir);
        std::copy(header.begin(), header.end(), out.begin() + (long)header_at);
        put_trailer(&out, header_at, checks);
        write_atomically(options.output, out);
        return 0;
    } catch (const refusal &r) {
        fprintf(stderr, "mkinstall: %s\n", r.message.c_str());
        return 1;
    }
}

}  // namespace mkinstall
