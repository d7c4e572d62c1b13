// Walking an installer's payload: the header, then record after record, each file's
// data decoded by the installer's own routines into a file or into /dev/null.
#include "inspect.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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
        // The installer's reader opens by DOS name: let that name be the host file.
        vexo::host::alias_file("MKINSTALL.INP", path);
        if (vexo::open_payload("MKINSTALL.INP", &handle, &header)) return true;
        fprintf(stderr, "mkinstall: %s: %s\n", path.c_str(),
                handle == -1 ? "cannot be opened" : "holds no installer payload");
        return false;
    }
};

// What to do with each file's data.
enum class walk_mode { list, test, extract };

// Unpacks one file's data to `output` and reports how it went; *packed gets the
// bytes its data took in the installer file.
vexo::extract_result unpack(int16_t input, int16_t output, const vexo::file_record &r, int32_t *packed) {
    int32_t start = vexo::tell(input);
    vexo::extract_result result =
        r.compressed ? vexo::copy_compressed(input, output, r.size) : vexo::copy_stored(input, output, r.size);
    *packed = vexo::tell(input) - start;
    return result;
}

// Writes one file into `dir` with its date; removes it again when it fails.
vexo::extract_result extract_one(int16_t input, const vexo::file_record &r, const std::string &dir, int32_t *packed) {
    std::string path = dir + "/" + r.name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || fd > 0x7FFF) {
        if (fd >= 0) ::close(fd);
        *packed = 0;
        return vexo::extract_write_failed;
    }
    vexo::extract_result result = unpack(input, (int16_t)fd, r, packed);
    vexo::ftime stamp = r.stamp;
    if (result == vexo::extract_done && vexo::setftime((int16_t)fd, &stamp) != 0) result = vexo::extract_write_failed;
    if (::close(fd) != 0 && result == vexo::extract_done) result = vexo::extract_write_failed;
    if (result != vexo::extract_done) unlink(path.c_str());
    return result;
}

// Goes through every record; returns the exit status.
int walk(const std::string &path, walk_mode mode, const std::string &dir) {
    installer_file in;
    if (!in.open(path)) return 1;
    if (mode == walk_mode::list) {
        printf("Default directory: %s\n", printable(in.header.default_dir, strnlen(in.header.default_dir, 80)).c_str());
        printf("Required space:    %ld KB\n", (long)in.header.required_space);
        printf("%-12s %10s  %-6s %10s  %s\n", "Name", "Size", "Method", "Packed", "Date and time");
    }
    int null_fd = ::open("/dev/null", O_WRONLY);
    int status = 0, files = 0;
    int64_t total = 0, total_packed = 0;
    for (vexo::file_record r;;) {
        if (!vexo::read_file_record(in.handle, &r)) {
            fprintf(stderr, "mkinstall: %s: damaged: the payload ends before its terminating record\n", path.c_str());
            status = 1;
            break;
        }
        if (r.size == 0) break;
        bool safe = vexo::record_name_valid(r.name);
        std::string name = printable(r.name, strnlen(r.name, vexo::record_name_size));
        if (!safe) {
            fprintf(stderr, "mkinstall: %s: file \"%s\": its name is not safe to create%s\n", path.c_str(),
                    name.c_str(), mode == walk_mode::extract ? "; not extracted" : "");
            status = 1;
        }
        int32_t packed = 0;
        vexo::extract_result result = mode == walk_mode::extract && safe ? extract_one(in.handle, r, dir, &packed)
                                                                         : unpack(in.handle, (int16_t)null_fd, r, &packed);
        if (result != vexo::extract_done) {
            fprintf(stderr, "mkinstall: %s: file %s%s: %s\n", path.c_str(), name.c_str(),
                    vexo::extract_damaged(result) ? " is damaged" : "", describe(result));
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
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        fprintf(stderr, "mkinstall: %s: is not a directory and cannot be created\n", dir.c_str());
        return 1;
    }
    return walk(installer, walk_mode::extract, dir);
}

}  // namespace mkinstall
