// Building an installer: the stub's image and relocation table, the install header,
// a record and the data of each file (LZW-coded or stored), the terminating record,
// the integrity trailer, and the locator in the stub's header.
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
#include <set>

#include "append.h"
#include "embedded_stub.h"
#include "locator_write.h"
#include "lzw_parse.h"
#include "manifest.h"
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
    std::string path;        // host path
    std::string where;       // what a message about the file names
    std::string wanted;      // what its DOS name is made from: a manifest's name, or the host name
    std::string name_where;  // what a message about its name names
    bool named = false;      // named in a manifest
    std::string name;        // DOS name in the record; "" when `wanted` is none
    std::string name_why;    // why not, then
    int64_t size = 0;        // bytes when it was looked at
    dos_stamp stamp{};
    coding method = coding::automatic;
};

// What a build found wrong with its inputs, a message each.
using problem_list = std::vector<std::string>;

// A refusal once the inputs passed: the message is printed and the build stops.
struct refusal {
    std::string message;
};

// A file's date from its modification time: clamped to SOURCE_DATE_EPOCH and in UTC
// when that is set, so that neither the time zone nor the checkout's time shows.
dos_stamp stamp_of_mtime(const product_file &f, time_t mtime, const build_options &options) {
    bool utc = options.epoch >= 0;
    time_t when = utc && (int64_t)mtime > options.epoch ? (time_t)options.epoch : mtime;
    bool clamped;
    dos_stamp stamp = dos_stamp_of(when, utc, &clamped);
    if (clamped)
        fprintf(stderr, "mkinstall: note: %s: its date lies outside 1980-2107; it gets %s\n", f.where.c_str(),
                format_stamp(stamp.time, stamp.date).c_str());
    return stamp;
}

// Looks at the host file of `f`, adding what keeps it out of an installer to
// *problems; false when it is no regular file at all (then it has no name to check).
bool look_at(product_file *f, const build_options &options, bool dated, problem_list *problems) {
    auto refuse = [&](const std::string &why) { problems->push_back(f->where + ": " + why); };
    struct stat st;
    if (stat(f->path.c_str(), &st) != 0) {
        refuse(std::string("cannot be read: ") + strerror(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        refuse(f->named ? "is a folder; a manifest line names one file"
                        : "is a subfolder; an installer holds files only (list the files it needs in a manifest)");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        refuse("is not a regular file");
        return false;
    }
    int fd = open(f->path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) refuse(std::string("cannot be read: ") + strerror(errno));
    else close(fd);
    if (st.st_size == 0) refuse("is empty; an installer cannot hold an empty file");
    if (st.st_size > largest_size) refuse("is 2 GiB or larger");
    f->size = (int64_t)st.st_size;
    if (!dated) f->stamp = options.has_date ? options.date : stamp_of_mtime(*f, st.st_mtime, options);
    f->name = dos_name(f->wanted, &f->name_why);
    return true;
}

// True when `path` names the existing file `output`, under any name or link.
bool is_output_file(const std::string &path, const std::string &output) {
    struct stat st, out_st;
    return !path.empty() && stat(output.c_str(), &out_st) == 0 && stat(path.c_str(), &st) == 0 &&
           st.st_dev == out_st.st_dev && st.st_ino == out_st.st_ino;
}

// The files of the manifest, then of the sources in order: a file as given, a
// directory's files by name. The output, when it exists already, is no product file:
// given as a source it is refused; found in a directory (an installer built into its
// product folder before) it is left out, so that a rebuild in place does not pack
// the old installer.
std::vector<product_file> gather(const build_options &options, problem_list *problems) {
    auto is_output = [&](const std::string &path) { return is_output_file(path, options.output); };
    std::vector<product_file> files;
    auto take = [&](product_file f, bool dated) {
        if (is_output(f.path)) problems->push_back(f.where + ": is the output file " + options.output);
        else if (look_at(&f, options, dated, problems)) files.push_back(f);
    };
    if (is_output(options.manifest)) {
        problems->push_back(options.manifest + ": is the output file " + options.output);
    } else if (!options.manifest.empty()) {
        for (const manifest_entry &e : read_manifest(options.manifest, problems)) {
            product_file f;
            f.path = e.path;
            f.where = e.where + ": " + e.path;
            f.wanted = e.dos_name;
            f.name_where = e.where + ": \"" + printable(e.dos_name.data(), e.dos_name.size()) + "\"";
            f.named = true;
            f.method = e.has_method ? e.method : options.method;
            f.stamp = e.stamp;
            take(f, e.has_stamp);
        }
    }
    for (const std::string &source : options.sources) {
        std::error_code ec;
        product_file f;
        f.method = options.method;
        if (!fs::is_directory(source, ec)) {
            f.path = f.where = f.name_where = source;
            f.wanted = fs::path(source).filename().string();
            take(f, false);
            continue;
        }
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(source, ec))
            names.push_back(entry.path().filename().string());
        if (ec) problems->push_back(source + ": cannot be read: " + ec.message());
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            f.path = f.where = f.name_where = (fs::path(source) / name).string();
            f.wanted = name;
            if (is_output(f.path)) fprintf(stderr, "mkinstall: note: %s: is the output file; left out\n", f.path.c_str());
            else take(f, false);
        }
    }
    return files;
}

// `name` when no other file has it, else one made unique with ~1, ~2...; "" when
// `name` is "" or no such name is free. The name returned is taken from then on.
std::string free_name(const std::string &name, std::set<std::string> *taken) {
    if (name.empty() || taken->insert(name).second) return name;
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot);
    for (int n = 1; n < 100; ++n) {
        std::string tail = "~" + std::to_string(n);
        std::string candidate = base.substr(0, 8 - tail.size()) + tail + ext;
        if (taken->insert(candidate).second) return candidate;
    }
    return "";
}

// What to do about a name: the suggestion, and for a host name, the manifest.
std::string name_hint(const std::string &suggestion, bool named) {
    if (suggestion.empty()) return named ? "" : "; name it in a manifest";
    return "; try " + suggestion + (named ? "" : ", or name it in a manifest");
}

// Adds a problem for each file without a DOS name and each second file of a name
// (DOS names ignore case), each with a free name to try where one can be made.
void check_names(const std::vector<product_file> &files, problem_list *problems) {
    std::set<std::string> taken;
    for (const product_file &f : files) taken.insert(f.name);
    std::map<std::string, const product_file *> first;
    for (const product_file &f : files) {
        if (f.name.empty()) {
            std::string suggestion = free_name(suggest_dos_name(f.wanted), &taken);
            problems->push_back(f.name_where + ": not a DOS 8.3 name (" + f.name_why + ")" +
                                name_hint(suggestion, f.named));
            continue;
        }
        auto [it, fresh] = first.emplace(f.name, &f);
        if (!fresh)
            problems->push_back(it->second->name_where + " and " + f.name_where + ": both become " + f.name +
                                name_hint(free_name(f.name, &taken), f.named));
    }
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
    uint8_t header[vexo::install_header_size] = {0};
    vexo::put_u16(header + vexo::install_header_magic_1, vexo::payload_magic_1);
    vexo::put_u16(header + vexo::install_header_magic_2, vexo::payload_magic_2);
    vexo::put_u32(header + vexo::install_header_required_space, (uint32_t)space_kb);
    std::copy_n(dir.begin(), std::min(dir.size(), (size_t)vexo::default_dir_size), header + vexo::install_header_default_dir);
    out->insert(out->end(), header, header + sizeof header);
}

// One file's record and data, coded as the method asks.
void put_file(std::vector<uint8_t> *out, const product_file &f, const std::vector<uint8_t> &data,
              const build_options &options) {
    coding method = f.method;
    std::vector<uint8_t> packed;
    if (method != coding::store) lzw_encode_parsed(data.data(), data.size(), options.effort, &packed, options.jobs);
    bool lzw = method == coding::lzw || (method == coding::automatic && packed.size() < data.size());
    uint8_t record[vexo::file_record_size] = {0};
    vexo::put_u32(record + vexo::file_record_data_size, (uint32_t)data.size());
    std::copy_n(f.name.begin(), std::min(f.name.size(), (size_t)vexo::record_name_size), record + vexo::file_record_name);
    record[vexo::file_record_compressed] = lzw ? 1 : 0;
    vexo::put_u16(record + vexo::file_record_time, f.stamp.time);
    vexo::put_u16(record + vexo::file_record_date, f.stamp.date);
    out->insert(out->end(), record, record + sizeof record);
    const std::vector<uint8_t> &body = lzw ? packed : data;
    out->insert(out->end(), body.begin(), body.end());
}

// Refuses an installer that has reached `size` bytes: its file positions would not
// fit.
void check_size(uint64_t size) {
    if (size > (uint64_t)largest_size)
        throw refusal{"the installer would have at least " + std::to_string(size) + " bytes, more than the " +
                      std::to_string(largest_size) + " its file positions can reach"};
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


// Why `path` cannot take the output, or "": only a regular file or a name that does
// not exist is replaced. A device, a FIFO or a folder would be replaced by a file (as
// root, a system's device too), a link replaced instead of what it names.
std::string output_problem(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";  // a missing folder fails at writing
    const char *kind = S_ISLNK(st.st_mode)  ? "a symbolic link"
                       : S_ISDIR(st.st_mode) ? "a folder"
                       : S_ISCHR(st.st_mode) ? "a character device"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                                              : "not a regular file";
    return path + ": is " + kind + "; the output must be a regular file or a new name";
}

// Warns of each product file with the name the installer is written under (as DOS
// compares names, without regard to case): installed into the folder that holds the
// installer, that file cannot be created, since the installer never writes over its
// own file.
void warn_of_the_installers_name(const std::vector<product_file> &files, const std::string &output) {
    const std::string own = ascii_upper(fs::path(output).filename().string());
    for (const product_file &f : files)
        if (!f.name.empty() && f.name == own)
            fprintf(stderr,
                    "mkinstall: warning: %s: has the installer's own name %s; installed into the installer's "
                    "folder, it cannot be created\n",
                    f.name_where.c_str(), f.name.c_str());
}

// Every problem of the inputs, checked before anything is read or written.
problem_list check_inputs(const build_options &options, std::vector<product_file> *files,
                          std::vector<uint8_t> *stub) {
    problem_list problems;
    std::string problem = output_problem(options.output);
    if (!problem.empty()) problems.push_back(problem);
    const std::string dir = printable(options.default_dir.data(), options.default_dir.size());
    problem = default_dir_problem(options.default_dir);
    if (!problem.empty()) problems.push_back("default directory \"" + dir + "\": " + problem);
    std::string warning = default_dir_warning(options.default_dir);
    if (problem.empty() && !warning.empty())
        fprintf(stderr, "mkinstall: warning: default directory \"%s\": DOS may not be able to create %s\n",
                dir.c_str(), warning.c_str());
    *files = gather(options, &problems);
    check_names(*files, &problems);
    warn_of_the_installers_name(*files, options.output);
    if (is_output_file(options.stub, options.output)) {
        problems.push_back(options.stub + ": is the output file " + options.output);
        return problems;
    }
    try {
        *stub = stub_bytes(options.stub);
    } catch (const refusal &r) {
        problems.push_back(r.message);
    }
    return problems;
}

// Codes the files behind the stub and the header; the whole installer.
std::vector<uint8_t> installer_bytes(const build_options &options, const std::vector<product_file> &files,
                                     std::vector<uint8_t> out) {
    size_t header_at = out.size();
    put_header(&out, 0, options.default_dir);
    // The terminating record and the integrity trailer come behind the files.
    uint64_t behind = vexo::file_record_size + vexo::trailer_fixed_size + (uint64_t)vexo::trailer_entry_size * files.size();
    // Stored files give the size before anything is read; coded ones as they go.
    bool all_stored = std::all_of(files.begin(), files.end(), [](const product_file &f) { return f.method == coding::store; });
    if (all_stored) {
        uint64_t size = out.size() + behind;
        for (const product_file &f : files) size += vexo::file_record_size + (uint64_t)f.size;
        check_size(size);
    }
    uint64_t total = 0;
    std::vector<trailer_file> checks;
    for (const product_file &f : files) {
        std::vector<uint8_t> data = read_bytes(f.path);
        // The file may have changed since it was looked at.
        if (data.empty() || data.size() > (uint64_t)largest_size) throw refusal{f.path + ": changed while it was read"};
        total += data.size();
        checks.push_back({(uint32_t)(out.size() - header_at), vexo::crc32_add(0, data.data(), (uint32_t)data.size())});
        put_file(&out, f, data, options);
        check_size(out.size() + behind);
    }
    out.insert(out.end(), vexo::file_record_size, 0);  // size 0 ends the list
    int64_t space = options.space_kb >= 0 ? options.space_kb : (int64_t)((total + 1023) / 1024);
    if (space > largest_size) throw refusal{"the required space does not fit the header"};
    std::vector<uint8_t> header;
    put_header(&header, (int32_t)space, options.default_dir);
    std::copy(header.begin(), header.end(), out.begin() + (long)header_at);
    size_t trailer_at = out.size();
    put_trailer(&out, header_at, checks);
    put_locator(&out, header_at, trailer_at);  // where the program's header has room
    return out;
}

}  // namespace

int write_output(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::string problem = output_problem(path);
    if (problem.empty()) {
        try {
            write_atomically(path, bytes);
            return 0;
        } catch (const refusal &r) {
            problem = r.message;
        }
    }
    fprintf(stderr, "mkinstall: %s\n", problem.c_str());
    return 1;
}

int run_build(const build_options &options) {
    std::vector<product_file> files;
    std::vector<uint8_t> stub;
    problem_list problems = check_inputs(options, &files, &stub);
    for (const std::string &p : problems) fprintf(stderr, "mkinstall: %s\n", p.c_str());
    if (problems.size() > 1)
        fprintf(stderr, "mkinstall: %zu problems; no installer was written\n", problems.size());
    if (!problems.empty()) return 1;
    try {
        write_atomically(options.output, installer_bytes(options, files, stub));
        return 0;
    } catch (const refusal &r) {
        fprintf(stderr, "mkinstall: %s\n", r.message.c_str());
        return 1;
    }
}

}  // namespace mkinstall
