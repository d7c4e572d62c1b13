// Walking an installer's payload: the header, then record after record, each file's
// data decoded by the installer's own routines into a file or into /dev/null.
#include "inspect.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "names.h"
#include "payload/extract.h"
#include "payload/payload.h"
#include "payload/record_name.h"
#include "platform/dos.h"
#include "platform/host/host.h"

namespace mkinstall {

namespace {

// How a file's data failed, in words.
const char *describe(vexo::extract_result r) {
    switch (r) {
    case vexo::extract_done: return "ok";
    case vexo::extract_no_memory: return "no memory for the decoder";
    case vexo::extract_write_failed: return "it could not be written";
    case vexo::extract_read_failed: return "the installer file could not be read";
    case vexo::extract_bad_size: return "its size is negative";
    case vexo::extract_data_short: return "the installer file ends inside its data";
    case vexo::extract_bad_code: return "its LZW data holds a code that cannot occur";
    case vexo::extract_overrun: return "its LZW data decodes to more bytes than its size";
    case vexo::extract_truncated: return "its LZW data ends early";
    }
    return "unknown failure";
}

// The open installer file with its header; closes it when done.
struct installer_file {
    int16_t handle = -1;
    vexo::install_header header{};
    ~installer_file() {
        if (handle != -1) vexo::_close(handle);
    }
    // Opens the payload; false with a message when there is none.
    bool open(const std::string &path) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            fprintf(stderr, "mkinstall: %s: cannot be opened: %s\n", path.c_str(), strerror(errno));
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            fprintf(stderr, "mkinstall: %s: is not a regular file\n", path.c_str());
            return false;
        }
        // The installer's reader opens by DOS name: let that name be the host file.
        vexo::host::alias_file("MKINSTALL.INP", path);
        if (vexo::open_payload("MKINSTALL.INP", &handle, &header)) return true;
        fprintf(stderr, "mkinstall: %s: %s\n", path.c_str(),
                handle == -1 ? ("cannot be opened: " + std::string(strerror(errno))).c_str()
                             : "holds no installer payload");
        return false;
    }
};

// What to do with each file's data.
enum class walk_mode { list, test, extract };

// Unpacks one file's data to `output` and reports how it went; *packed gets the
// bytes its data took in the installer file, or -1 when its position lies beyond
// what a signed 32-bit file position (the installer's lseek) can reach.
vexo::extract_result unpack(int16_t input, int16_t output, const vexo::file_record &r, int32_t *packed) {
    int32_t start = vexo::tell(input);
    vexo::extract_result result = start == -1 ? vexo::extract_read_failed
                                  : r.compressed ? vexo::copy_compressed(input, output, r.size)
                                                 : vexo::copy_stored(input, output, r.size);
    int32_t end = vexo::tell(input);
    *packed = start == -1 || end == -1 ? -1 : end - start;
    return *packed == -1 ? vexo::extract_read_failed : result;
}

// Creates or empties `path` for a file's data; -1 with *why set when that fails or
// is refused. Only a regular file with write permission (the installer's own test for
// read-only files, which root would pass otherwise) and no other name is overwritten;
// a link is not followed, so that nothing outside the directory is touched.
int create_output(const std::string &path, std::string *why) {
    struct stat st;
    bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        *why = S_ISLNK(st.st_mode) ? "is a symbolic link" : "exists and is not a regular file";
        return -1;
    }
    if (exists && (st.st_mode & 0222) == 0) {
        *why = "is read-only";
        return -1;
    }
    if (exists && st.st_nlink > 1) {
        *why = "has other hard links, which would change with it";
        return -1;
    }
    // Emptied only once the open file is known to be the one looked at; should a
    // FIFO have taken its place meanwhile, O_NONBLOCK keeps the open from waiting.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        *why = std::string("cannot be created: ") + strerror(errno);
        return -1;
    }
    int error = fstat(fd, &st) != 0 ? errno : fd > 0x7FFF ? EMFILE : 0;
    bool changed = !error && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || st.st_nlink > 1);
    if (!error && !changed && ftruncate(fd, 0) != 0) error = errno;
    if (!error && !changed) return fd;
    *why = changed ? "changed while it was opened" : std::string("cannot be created: ") + strerror(error);
    ::close(fd);
    return -1;
}

// Writes one file's data to `fd` (closed here) with its date; removes `path` again
// when it fails.
vexo::extract_result extract_one(int16_t input, int fd, const vexo::file_record &r, const std::string &path,
                                 int32_t *packed) {
    vexo::extract_result result = unpack(input, (int16_t)fd, r, packed);
    vexo::ftime stamp = r.stamp;
    if (result == vexo::extract_done && vexo::setftime((int16_t)fd, &stamp) != 0) result = vexo::extract_write_failed;
    if (::close(fd) != 0 && result == vexo::extract_done) result = vexo::extract_write_failed;
    if (result != vexo::extract_done) unlink(path.c_str());
    return result;
}

// What in a record the installer would get wrong, or "": a name the installer refuses
// or that is not an upper-case DOS 8.3 name, a name met before in any case (on DOS the
// later file replaces the earlier), or a date or time DOS has no such day or hour for.
std::string record_problem(const vexo::file_record &r, std::set<std::string> *seen) {
    if (!vexo::record_name_valid(r.name)) return "its name is not safe to create";
    std::string name = r.name, why;
    std::string upper = dos_name(name, &why);
    if (upper.empty()) return "its name is not a DOS 8.3 name: " + why;
    if (!seen->insert(upper).second) return "its name is that of an earlier file, which it would replace on DOS";
    if (upper != name) return "its name is not in upper case";
    return stamp_problem(r.stamp.ft_time, r.stamp.ft_date);
}

// Goes through every record; returns the exit status. Extracting creates `dir` once
// the payload is found.
int walk(const std::string &path, walk_mode mode, const std::string &dir) {
    installer_file in;
    if (!in.open(path)) return 1;
    if (mode == walk_mode::extract) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!std::filesystem::is_directory(dir)) {
            fprintf(stderr, "mkinstall: %s: is not a directory and cannot be created%s%s\n", dir.c_str(),
                    ec ? ": " : "", ec ? ec.message().c_str() : "");
            return 1;
        }
    }
    if (mode == walk_mode::list) {
        printf("Default directory: %s\n", printable(in.header.default_dir, strnlen(in.header.default_dir, 80)).c_str());
        printf("Required space:    %ld KB\n", (long)in.header.required_space);
        printf("%-12s %10s  %-6s %10s  %s\n", "Name", "Size", "Method", "Packed", "Date and time");
    }
    int null_fd = ::open("/dev/null", O_WRONLY);
    int status = 0, files = 0;
    int64_t total = 0, total_packed = 0;
    std::set<std::string> seen;  // upper-case names of the files so far
    for (vexo::file_record r;;) {
        if (!vexo::read_file_record(in.handle, &r)) {
            fprintf(stderr, "mkinstall: %s: damaged: the payload ends before its terminating record\n", path.c_str());
            status = 1;
            break;
        }
        if (r.size == 0) break;
        std::string name = printable(r.name, strnlen(r.name, vexo::record_name_size));
        std::string problem = record_problem(r, &seen);
        const char *skipped = mode == walk_mode::extract ? "; not extracted" : "";
        if (!problem.empty()) {
            fprintf(stderr, "mkinstall: %s: file \"%s\": %s%s\n", path.c_str(), name.c_str(), problem.c_str(), skipped);
            status = 1;
        }
        int fd = -1;
        std::string out_path, why;
        if (mode == walk_mode::extract && problem.empty() && (fd = create_output(out_path = dir + "/" + r.name, &why)) < 0) {
            fprintf(stderr, "mkinstall: %s: %s%s\n", out_path.c_str(), why.c_str(), skipped);
            status = 1;
        }
        // A file not extracted is still decoded, to find damage and the next record.
        int32_t packed = 0;
        errno = 0;
        vexo::extract_result result =
            fd >= 0 ? extract_one(in.handle, fd, r, out_path, &packed) : unpack(in.handle, (int16_t)null_fd, r, &packed);
        if (result != vexo::extract_done) {
            bool beyond = packed == -1;  // a position past 2 GiB: damaged too
            std::string how = beyond ? "its data runs past the 2 GiB that file positions can reach" : describe(result);
            if (result == vexo::extract_write_failed && errno) how += std::string(": ") + strerror(errno);
            fprintf(stderr, "mkinstall: %s: file %s%s: %s\n", path.c_str(), name.c_str(),
                    beyond || vexo::extract_damaged(result) ? " is damaged" : "", how.c_str());
            status = 1;
            break;  // the next record's place is unknown
        }
        ++files;
        total += r.size;
        total_packed += packed;
        if (mode == walk_mode::list)
            printf("%-12s %10ld  %-6s %10ld  %s\n", name.c_str(), (long)r.size, r.compressed ? "LZW" : "stored",
                   (long)packed, format_stamp(r.stamp.ft_time, r.stamp.ft_date).c_str());
    }
    ::close(null_fd);
    if (mode == walk_mode::list)
        printf("%d file%s, %lld bytes, %lld packed\n", files, files == 1 ? "" : "s", (long long)total,
               (long long)total_packed);
    if (mode == walk_mode::test && status == 0) printf("%s: %d file%s ok\n", path.c_str(), files, files == 1 ? "" : "s");
    return status;
}

}  // namespace

int run_list(const std::string &installer) { return walk(installer, walk_mode::list, ""); }

int run_test(const std::string &installer) { return walk(installer, walk_mode::test, ""); }

int run_extract(const std::string &installer, const std::string &dir) {
    return walk(installer, walk_mode::extract, dir);
}

}  // namespace mkinstall
