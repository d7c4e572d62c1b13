// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Building an installer: the stub's image and relocation table, the install header,
// a record and the data of each file (deflate, LZW or stored), the terminating record,
// the integrity trailer, and the locator in the stub's header. The output is written
// as it is made, to a temporary file beside it that is renamed into place when whole.
#include "build.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "deflate_pieces.h"
#include "embedded_stub.h"
#include "locator_write.h"
#include "lzw_pipeline.h"
#include "manifest.h"
#include "names.h"
#include "payload/crc32.h"
#include "payload/locator.h"
#include "payload/payload.h"
#include "payload/trailer.h"
#include "platform/host/host.h"
#include "platform/little_endian.h"
#include "printable_path.h"
#include "product.h"
#include "progress.h"
#include "stub.h"
#include "trailer_write.h"

namespace fs = std::filesystem;

namespace mkinstall {

namespace {

// What a build found wrong with its inputs, a message each.
using problem_list = std::vector<std::string>;

// A refusal once the inputs passed: the message is printed and the build stops.
struct refusal {
    std::string message;
};

// The refusal of a source whose size or content changed while it was read.
refusal changed(const std::string &path) { return refusal{printable_path(path) + ": changed while it was read"}; }

// A source or the stub, opened for reading: only a regular file, opened without
// waiting (a FIFO put in its place must not stall the build) and, when `size` is not
// -1, still of the size it had when it was looked at. Throws the refusal otherwise.
int open_input(const std::string &path, int64_t size, struct stat *st) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, st) != 0) {
        int error = errno;
        if (fd >= 0) close(fd);
        throw refusal{printable_path(path) + ": cannot be read: " + strerror(error)};
    }
    const char *why = !S_ISREG(st->st_mode) ? "is not a regular file"
                      : size >= 0 && st->st_size != size ? "changed while it was read"
                                                         : nullptr;
    if (why) {
        close(fd);
        throw refusal{printable_path(path) + ": " + why};
    }
    return fd;
}

// Reads `count` bytes at `at` of an input; false when the file ends first.
bool read_at(int fd, const std::string &path, uint64_t at, uint8_t *into, size_t count) {
    while (count > 0) {
        ssize_t n = pread(fd, into, count, (off_t)at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw refusal{printable_path(path) + ": cannot be read: " + strerror(errno)};
        if (n == 0) return false;
        into += n, at += (uint64_t)n, count -= (size_t)n;
    }
    return true;
}

// The whole content of a regular file, no more than its size when it was opened.
std::vector<uint8_t> read_bytes(const std::string &path) {
    struct stat st;
    int fd = open_input(path, -1, &st);
    std::vector<uint8_t> bytes((size_t)st.st_size);
    bool whole;
    try {
        whole = read_at(fd, path, 0, bytes.data(), bytes.size());
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    if (!whole) throw changed(path);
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
        if (stat(stub_path.c_str(), &st) != 0)
            throw refusal{printable_path(stub_path) + ": cannot be read: " + strerror(errno)};
        if (!S_ISREG(st.st_mode)) throw refusal{printable_path(stub_path) + ": is not a regular file"};
        stub = read_bytes(stub_path);
    }
    std::vector<uint8_t> prefix;
    std::string error;
    if (!stub_prefix(stub, &prefix, &error))
        throw refusal{(stub_path.empty() ? std::string("the built-in stub") : printable_path(stub_path)) + ": " +
                      error};
    return prefix;
}

// The 88-byte install header; the second magic says whether records of folders or
// deflate data may follow (the extended format).
std::vector<uint8_t> header_bytes(int32_t space_kb, const std::string &dir, bool extended) {
    std::vector<uint8_t> header(vexo::install_header_size, 0);
    vexo::put_u16(&header[vexo::install_header_magic_1], vexo::payload_magic_1);
    vexo::put_u16(&header[vexo::install_header_magic_2],
                  extended ? vexo::payload_magic_2_folders : vexo::payload_magic_2);
    vexo::put_u32(&header[vexo::install_header_required_space], (uint32_t)space_kb);
    std::copy_n(dir.begin(), std::min(dir.size(), (size_t)vexo::default_dir_size),
                &header[vexo::install_header_default_dir]);
    return header;
}

// A 22-byte record: its size field, its entry's name and date, its method byte.
std::vector<uint8_t> record_of(uint32_t size, const product_entry &e, uint8_t method) {
    std::vector<uint8_t> record(vexo::file_record_size, 0);
    vexo::put_u32(&record[vexo::file_record_data_size], size);
    std::copy_n(e.name.begin(), std::min(e.name.size(), (size_t)vexo::record_name_size),
                &record[vexo::file_record_name]);
    record[vexo::file_record_compressed] = method;
    vexo::put_u16(&record[vexo::file_record_time], e.stamp.time);
    vexo::put_u16(&record[vexo::file_record_date], e.stamp.date);
    return record;
}

// A file's record, its data coded by `method` (not automatic).
std::vector<uint8_t> record_bytes(const product_file &f, coding method) {
    uint8_t byte = method == coding::store ? vexo::record_stored : method == coding::deflate ? vexo::record_deflate : 1;
    return record_of((uint32_t)f.size, f, byte);
}

// A folder's record: its depth in the size field, no data behind it.
std::vector<uint8_t> folder_record_bytes(const product_folder &d) {
    return record_of((uint32_t)d.depth, d, vexo::record_folder);
}

// The CRC-32 of `bytes`.
uint32_t crc_of(const std::vector<uint8_t> &bytes) { return vexo::crc32_add(0, bytes.data(), (uint32_t)bytes.size()); }

// Refuses an installer that has reached `size` bytes: its file positions would not
// fit.
void check_size(uint64_t size) {
    if (size > (uint64_t)largest_size)
        throw refusal{"the installer would have at least " + std::to_string(size) + " bytes, more than the " +
                      std::to_string(largest_size) + " its file positions can reach"};
}

// The installer being written: a temporary file beside the output, through a buffer,
// renamed into place when whole and removed otherwise. A record written ahead of its
// data can be mended, and the data of a file written again, once the file is coded.
class installer_output {
public:
    explicit installer_output(const std::string &path) : path_(path) {
        fd_ = create_temp(path, &temp_);
        if (fd_ < 0) throw refusal{printable_path(path) + ": cannot be written: " + strerror(errno)};
        mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd_, 0777 & ~mask) != 0) {
            int error = errno;
            discard();
            fail(error);
        }
        buffer_.reserve(buffer_size);
    }
    ~installer_output() { discard(); }
    installer_output(const installer_output &) = delete;
    installer_output &operator=(const installer_output &) = delete;

    uint64_t size() const { return flushed_ + buffer_.size(); }

    void write(const uint8_t *data, size_t n) {
        if (buffer_.size() + n > buffer_size) flush();
        if (n < buffer_size) {
            buffer_.insert(buffer_.end(), data, data + n);
            return;
        }
        write_out(data, n, flushed_);  // a large piece goes to the file as it is
        flushed_ += n;
    }
    void write(const std::vector<uint8_t> &bytes) { write(bytes.data(), bytes.size()); }

    // Puts `bytes` over what was written at `at`.
    void patch(uint64_t at, const std::vector<uint8_t> &bytes) {
        size_t n = bytes.size(), in_file = at >= flushed_ ? 0 : (size_t)std::min<uint64_t>(n, flushed_ - at);
        if (in_file) write_out(bytes.data(), in_file, at);
        if (n > in_file) memcpy(buffer_.data() + (at + in_file - flushed_), bytes.data() + in_file, n - in_file);
    }

    // Ends the file at `at`: the next write goes there.
    void cut(uint64_t at) {
        flush();
        if (ftruncate(fd_, (off_t)at) != 0) fail(errno);
        flushed_ = at;
    }

    // The whole installer in its place.
    void commit() {
        flush();
        int fd = fd_;
        fd_ = -1;
        // No signal between the close and the rename: the file stays noted until it
        // has its place, and is removed by fail() otherwise.
        vexo::host::hold_ending_signals(true);
        int error = close(fd) != 0 ? errno : rename(temp_.c_str(), path_.c_str()) != 0 ? errno : 0;
        if (!error) temp_.clear();
        vexo::host::file_written(fd);
        vexo::host::hold_ending_signals(false);
        if (error) fail(error);
    }

private:
    static const size_t buffer_size = 1 << 20;

    // Removes the temporary file unless it was renamed into place.
    void discard() {
        if (fd_ >= 0) {
            vexo::host::file_written(fd_);
            close(fd_);
        }
        fd_ = -1;
        if (!temp_.empty()) unlink(temp_.c_str());
        temp_.clear();
    }
    void flush() {
        write_out(buffer_.data(), buffer_.size(), flushed_);
        flushed_ += buffer_.size();
        buffer_.clear();
    }
    void write_out(const uint8_t *data, size_t n, uint64_t at) {
        while (n > 0) {
            ssize_t done = pwrite(fd_, data, n, (off_t)at);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) fail(done == 0 ? ENOSPC : errno);
            data += done, at += (uint64_t)done, n -= (size_t)done;
        }
    }
    [[noreturn]] void fail(int error) {
        throw refusal{printable_path(path_) + ": cannot be written: " + strerror(error)};
    }

    std::string path_, temp_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;
    uint64_t flushed_ = 0;  // bytes of the file ahead of the buffer
};

// The files' records and data, read and coded block by block: the blocks of the next
// files are read and coded while the earlier ones are written. What is held is the
// pipeline's blocks and the files they come from, however large the files are.
class file_packer {
public:
    // `deflate_ok`: the program in front reads deflate data.
    file_packer(const build_options &options, installer_output *out, uint64_t header_at, uint64_t behind,
                bool deflate_ok)
        : pipeline_(options.effort, options.threads), out_(out), header_at_(header_at), behind_(behind),
          effort_(options.effort), threads_(options.threads), deflate_ok_(deflate_ok) {}
    ~file_packer() {
        for (in_flight &f : flight_)
            if (f.fd >= 0) close(f.fd);
    }

    // Whether a file of the product ended up as deflate data.
    bool any_deflate() const { return any_deflate_; }

    // Writes the record of folder `d` behind the files added before it.
    void add_folder(const product_folder &d) {
        if (flight_.empty()) write_folder(d);
        else flight_.push_back({nullptr, -1, &d});
    }

    // Reads `f` into blocks for the pipeline, writing the blocks done meanwhile.
    void add(const product_file &f) {
        while (flight_.size() >= files_in_flight) write_block(*pipeline_.take());
        struct stat st;
        flight_.push_back({&f, open_input(f.path, f.size, &st), nullptr});
        for (uint64_t at = 0; at < (uint64_t)f.size;) {
            lzw_pipeline::block *b;
            while (!(b = pipeline_.free_block())) write_block(*pipeline_.take());
            b->size = (uint32_t)std::min<uint64_t>(vexo::lzw_block_max, (uint64_t)f.size - at);
            if (!read_at(flight_.back().fd, f.path, at, b->data, b->size)) throw changed(f.path);
            b->code = f.method == coding::lzw || f.method == coding::automatic;  // auto weighs LZW too
            b->greedy = weighs_greedy(f);
            pipeline_.submit();
            at += b->size;
        }
        // A file that grew while it was read would be packed cut short.
        uint8_t more;
        if (read_at(flight_.back().fd, f.path, (uint64_t)f.size, &more, 1)) throw changed(f.path);
    }

    // Writes every block still in flight; the trailer's entries, file by file.
    std::vector<trailer_file> finish() {
        while (const lzw_pipeline::block *b = pipeline_.take()) write_block(*b);
        return std::move(entries_);
    }

private:
    // Small files each hold a handle while their blocks are in the pipeline: no more
    // than this many, whatever the number of threads.
    static const size_t files_in_flight = 256;

    // A file whose blocks are in the pipeline: read, and written from the front; or a
    // folder whose record is written once the files in front of it are.
    struct in_flight {
        const product_file *file;
        int fd;
        const product_folder *folder;
        uint64_t record_at = 0;  // where its record lies in the installer
        uint64_t written = 0;    // bytes of it written so far
        uint64_t coded = 0;      // bytes of its LZW-coded blocks so far
        uint64_t deflated = 0;   // bytes of its deflate data so far
        uint64_t deflate_in = 0; // bytes of it handed to deflate's pieces so far
        uint32_t crc = 0;        // of the bytes written so far
    };

    // Whether `f` is written as deflate data as it is read: by --method deflate, or
    // by auto where the program reads it (auto may still pick another once it is whole).
    bool deflates(const product_file &f) const {
        return f.method == coding::deflate || (f.method == coding::automatic && deflate_ok_);
    }

    // Whether auto weighs LZW for `f` by greedy's size first: where deflate is in play it
    // mostly wins by far more than the look-ahead gains, and the look-ahead is the
    // costly part of the build. The look-ahead runs where it could change the choice.
    bool weighs_greedy(const product_file &f) const {
        return f.method == coding::automatic && deflates(f) && effort_ != lzw_effort::greedy;
    }

    // How `f` is written as it is read.
    coding written_as(const product_file &f) const {
        return deflates(f) ? coding::deflate : f.method == coding::store ? coding::store : coding::lzw;
    }

    // Starts the deflate stream of the file at the front: raw deflate of the 32 KB window
    // the installer decodes with, zlib's level 9 at memory level 9: its blocks of up to
    // 32,768 codes (level 8's hold half) are half as many Huffman tables for
    // SETUP.EXE to make: 76 ticks a MB of programs at DOSBox's 3000 cycles, not 81. Coded in
    // pieces on as many threads as the LZW blocks.
    void start_deflate() {
        if (!pieces_) pieces_.reset(new deflate_pieces(effort_ == lzw_effort::best ? best_search : normal_search,
                                                       coding_threads(threads_)));
    }

    // Hands `n` bytes of the file at the front to its deflate stream (`last`: its end)
    // and writes the pieces coded meanwhile; at the end, every piece of the file.
    void deflate_bytes(in_flight &f, const uint8_t *data, size_t n, bool last) {
        while (n > 0) {
            if (!filling_) {
                while (!(filling_ = pieces_->free_piece())) write_piece(f, *pieces_->take());
                filling_->size = 0;
                filling_->before_size = f.deflate_in ? (uint32_t)deflate_pieces::window : 0;
                memcpy(filling_->before, tail_, filling_->before_size);
            }
            size_t k = std::min<size_t>(n, deflate_pieces::piece_max - filling_->size);
            memcpy(filling_->data + filling_->size, data, k);
            filling_->size += (uint32_t)k, data += k, n -= k;
            filling_->last = last && n == 0;
            if (filling_->size < deflate_pieces::piece_max && !filling_->last) continue;
            // The dictionary of the next piece: the last 32 KB of this one (a whole 64 KB).
            if (!filling_->last)
                memcpy(tail_, filling_->data + filling_->size - deflate_pieces::window, deflate_pieces::window);
            f.deflate_in += filling_->size;
            filling_ = nullptr;
            pieces_->submit();
        }
        if (last)
            while (const deflate_pieces::piece *p = pieces_->take()) write_piece(f, *p);
    }

    // Writes a coded piece of the file at the front.
    void write_piece(in_flight &f, const deflate_pieces::piece &p) {
        if (p.failed) throw refusal{"zlib could not code deflate data"};
        out_->write(p.coded.data(), p.coded.size());
        f.deflated += p.coded.size();
    }

    // --best's search: zlib's level 9 with longer hash chains.
    static constexpr deflate_search best_search = {258, 258, 258, 1 << 15};
    // The default search: level 9's with chains of 512, not 4,096, cut to a quarter
    // behind a match of 6 bytes: 40% quicker, about 0.1% larger on text and programs.
    static constexpr deflate_search normal_search = {6, 258, 258, 512};

    // Writes a block of the file at the front: its record first when it is the first.
    void write_block(const lzw_pipeline::block &b) {
        in_flight &f = flight_.front();
        coding as = written_as(*f.file);  // until the whole file shows otherwise
        if (f.written == 0) {
            f.record_at = out_->size();
            out_->write(record_bytes(*f.file, as));
            if (as == coding::deflate) start_deflate();
        }
        f.crc = vexo::crc32_add(f.crc, b.data, b.size);
        if (as == coding::deflate) deflate_bytes(f, b.data, b.size, f.written + b.size == (uint64_t)f.file->size);
        else out_->write(as == coding::lzw ? b.coded : b.data, as == coding::lzw ? b.coded_size : b.size);
        f.coded += b.coded_size;
        f.written += b.size;
        progress_bytes(b.size);
        if (f.written == (uint64_t)f.file->size) finish_file(f);
    }

    // The method auto takes for the file at the front: the smallest; on a tie stored
    // before LZW before deflate (the quicker to install). Where LZW was weighed by
    // greedy's size, deflate smaller by less than the look-ahead could gain has the
    // file's look-ahead size found and weighed instead.
    coding chosen(in_flight &f) {
        uint64_t size = (uint64_t)f.file->size, deflated = deflates(*f.file) ? f.deflated : UINT64_MAX;
        bool close = deflated < f.coded && deflated * look_ahead_gain_most >= f.coded * (look_ahead_gain_most - 1);
        if (weighs_greedy(*f.file) && close) f.coded = lzw_size(f);
        if (deflated < std::min(f.coded, size)) return coding::deflate;
        return f.coded < size ? coding::lzw : coding::store;
    }

    // The look-ahead gains a few percent of greedy's size on text and programs: where
    // deflate is smaller than greedy by more than 1/8, the look-ahead is taken not to
    // reach it (a margin, not a bound: data made to gain more would come out deflate).
    static const uint64_t look_ahead_gain_most = 8;

    // The bytes of the file at the front coded LZW at the build's effort, read again.
    uint64_t lzw_size(const in_flight &f) {
        uint64_t size = (uint64_t)f.file->size, total = 0;
        std::vector<uint8_t> piece(vexo::lzw_block_max), coded(vexo::lzw_block_bytes_max);
        if (!own_coder_) own_coder_.reset(new lzw_block_coder());
        for (uint64_t at = 0; at < size; at += piece.size()) {
            size_t n = (size_t)std::min<uint64_t>(piece.size(), size - at);
            if (!read_at(f.fd, f.file->path, at, piece.data(), n)) throw changed(f.file->path);
            total += own_coder_->code(piece.data(), (uint32_t)n, effort_, coded.data());
        }
        return total;
    }

    // The file at the front is written: stored or LZW instead where auto found that
    // smaller, and its record and CRCs noted for the trailer.
    void finish_file(in_flight &f) {
        coding method = f.file->method == coding::automatic ? chosen(f) : f.file->method;
        std::vector<uint8_t> record = record_bytes(*f.file, method);
        if (method != written_as(*f.file)) {
            write_instead(f, method);
            out_->patch(f.record_at, record);
        }
        if (method == coding::deflate && f.deflated > vexo::deflate_data_most((int32_t)f.file->size))
            throw refusal{printable_path(f.file->path) + ": its deflate data is larger than an installer can hold"};
        any_deflate_ = any_deflate_ || method == coding::deflate;
        trailer_file entry = {(uint32_t)(f.record_at - header_at_), {}, f.crc};
        std::copy(record.begin(), record.end(), entry.record.begin());
        entries_.push_back(entry);
        progress_file_done(f.file->dos_path);
        close(f.fd);
        flight_.pop_front();
        check_size(out_->size() + behind_);
        // A file is at the front again: the folders in front of it go now.
        while (!flight_.empty() && flight_.front().folder) {
            write_folder(*flight_.front().folder);
            flight_.pop_front();
        }
    }

    // A folder's record, noted for the trailer with no content (CRC-32 0).
    void write_folder(const product_folder &d) {
        trailer_file entry = {(uint32_t)(out_->size() - header_at_), {}, 0};
        std::vector<uint8_t> record = folder_record_bytes(d);
        std::copy(record.begin(), record.end(), entry.record.begin());
        out_->write(record);
        entries_.push_back(entry);
        check_size(out_->size() + behind_);
    }

    // Writes the file's bytes, stored or LZW-coded block by block, over the data
    // written as it was read, reading it again; they must be the bytes first read.
    void write_instead(const in_flight &f, coding method) {
        uint64_t data_at = f.record_at + vexo::file_record_size, size = (uint64_t)f.file->size;
        out_->cut(data_at);
        std::vector<uint8_t> piece(vexo::lzw_block_max), coded(vexo::lzw_block_bytes_max);
        if (method == coding::lzw && !own_coder_) own_coder_.reset(new lzw_block_coder());
        uint32_t crc = 0;
        for (uint64_t at = 0; at < size; at += piece.size()) {
            size_t n = (size_t)std::min<uint64_t>(piece.size(), size - at);
            if (!read_at(f.fd, f.file->path, at, piece.data(), n)) throw changed(f.file->path);
            crc = vexo::crc32_add(crc, piece.data(), (uint32_t)n);
            if (method == coding::lzw)
                out_->write(coded.data(), own_coder_->code(piece.data(), (uint32_t)n, effort_, coded.data()));
            else out_->write(piece.data(), n);
        }
        if (crc != f.crc) throw changed(f.file->path);
    }

    lzw_pipeline pipeline_;
    installer_output *out_;
    uint64_t header_at_, behind_;
    lzw_effort effort_;
    unsigned threads_;
    bool deflate_ok_;
    std::deque<in_flight> flight_;
    std::vector<trailer_file> entries_;
    std::unique_ptr<deflate_pieces> pieces_;   // once a file is deflated
    deflate_pieces::piece *filling_ = nullptr;  // the piece of the file at the front being filled
    uint8_t tail_[deflate_pieces::window];      // the last 32 KB handed to its pieces
    bool any_deflate_ = false;
    std::unique_ptr<lzw_block_coder> own_coder_;  // for a file written again as LZW
};

// Warns of each product file with the name the installer is written under (as DOS
// compares names, without regard to case): installed into the folder that holds the
// installer, that file cannot be created, since the installer never writes over its
// own file. Only the files right beneath the destination are in that folder.
void warn_of_the_installers_name(const product &p, const std::string &output) {
    if (telling_quietly()) return;
    const std::string own = ascii_upper(fs::path(output).filename().string());
    for (size_t i : p.folders[0].files) {
        const product_file &f = p.files[i];
        if (!f.name.empty() && f.name == own)
            fprintf(stderr,
                    "mkinstall: warning: %s: has the installer's own name %s; installed into the installer's "
                    "folder, it cannot be created\n",
                    f.name_where.c_str(), f.name.c_str());
    }
}

// Puts the problems from `from` on that concern a manifest's lines in the order of
// those lines, ahead of the others (kept in their order): a line's own problems, its
// file's and its name's are found at different times.
void in_line_order(problem_list *problems, size_t from, const std::string &manifest) {
    if (manifest.empty()) return;
    auto line = [&](const std::string &p) {
        int n = manifest_line_of(p, manifest);
        return n > 0 ? n : INT_MAX;
    };
    std::stable_sort(problems->begin() + (ptrdiff_t)from, problems->end(),
                     [&](const std::string &a, const std::string &b) { return line(a) < line(b); });
}

// Warns of a product without CONFIG.EXE right beneath the destination: the
// installer's last screen offers to start it all the same, and Enter there then does
// nothing.
void warn_of_no_config(const product &p) {
    if (telling_quietly()) return;
    for (size_t i : p.folders[0].files)
        if (p.files[i].name == "CONFIG.EXE") return;
    fprintf(stderr, "mkinstall: warning: the product has no CONFIG.EXE; the installer's last screen offers to "
                    "start it, and Enter there will do nothing\n");
}

// Adds a problem for deflate asked for in front of a program that cannot read it: by
// --method, or by a manifest's line.
void check_deflate_wanted(const build_options &options, const product &p, problem_list *problems) {
    const std::string stub = options.stub.empty() ? "the built-in stub" : printable_path(options.stub);
    const std::string why = stub + " is not this installer's own program, whose reader alone decodes deflate data; "
                                   "use auto, lzw or store";
    if (options.method == coding::deflate) {
        problems->push_back("--method deflate: " + why);
        return;
    }
    for (const product_file &f : p.files)
        if (f.method == coding::deflate) problems->push_back(f.where + ": method deflate: " + why);
}

// Every problem of the inputs, checked before anything is read or written; *usage is
// set when one of them is a usage error: a --default-dir that leaves no room for the
// product's deepest folder. *deflate_ok: the stub reads deflate data.
problem_list check_inputs(const build_options &options, product *p, std::vector<uint8_t> *stub, bool *usage,
                          bool *deflate_ok) {
    *deflate_ok = false;
    problem_list problems;
    std::string problem = output_problem(options.output);
    if (!problem.empty()) problems.push_back(problem);
    const std::string dir = printable(options.default_dir.data(), options.default_dir.size());
    problem = default_dir_problem(options.default_dir);
    if (!problem.empty()) problems.push_back("default directory \"" + dir + "\": " + problem);
    size_t from = problems.size();
    *p = gather_product(options, &problems);
    check_product(*p, &problems);
    in_line_order(&problems, from, options.manifest);
    std::string room = problem.empty() ? default_dir_room_problem(options.default_dir, deepest_folder(*p)) : "";
    *usage = !room.empty();
    if (*usage) problems.push_back("--default-dir: '" + dir + "': " + room);
    warn_of_the_installers_name(*p, options.output);
    warn_of_no_config(*p);
    if (is_output_file(options.stub, options.output)) {
        problems.push_back(printable_path(options.stub) + ": is the output file " + printable_path(options.output));
        return problems;
    }
    try {
        *stub = stub_bytes(options.stub);
        *deflate_ok = program_reads_deflate(*stub);
        if (!*deflate_ok) check_deflate_wanted(options, *p, &problems);
    } catch (const refusal &r) {
        problems.push_back(r.message);
    }
    return problems;
}

// The required space the header gives by default: the files' total in KB, rounded
// up, and a cluster for each folder.
int64_t default_space(const product &p, uint64_t total) {
    return (int64_t)((total + 1023) / 1024) + folder_cluster_kb * (int64_t)(p.folders.size() - 1);
}

// Writes the installer: the stub, the header, the records and files' data in the
// tree's order, the terminating record and the trailer, in the order they lie in
// the file.
void write_installer(const build_options &options, const product &p, const std::vector<uint8_t> &stub,
                     bool deflate_ok, installer_output *out) {
    out->write(stub);
    const std::vector<product_file> &files = p.files;
    uint64_t header_at = out->size(), total = 0;
    for (const product_file &f : files) total += (uint64_t)f.size;  // each is read at this size or refused
    int64_t space = options.space_kb >= 0 ? options.space_kb : default_space(p, total);
    if (space > largest_size) throw refusal{"the required space does not fit the header"};
    std::vector<product_record> order = record_order(p);
    // The terminating record and the integrity trailer come behind the records.
    uint64_t behind = vexo::file_record_size + (uint64_t)trailer_size(order.size());
    // Stored files give the size before anything is read; coded ones as they go.
    bool all_stored =
        std::all_of(files.begin(), files.end(), [](const product_file &f) { return f.method == coding::store; });
    if (all_stored)
        check_size(header_at + vexo::install_header_size + total + vexo::file_record_size * order.size() + behind);
    // The extended format's mark goes on where a file may be deflate data, and comes
    // off again where none is and there are no folders: such an installer keeps the
    // original format's bytes.
    bool folders = p.folders.size() > 1;
    bool may_deflate = std::any_of(files.begin(), files.end(), [&](const product_file &f) {
        return f.method == coding::deflate || (f.method == coding::automatic && deflate_ok);
    });
    std::vector<uint8_t> header = header_bytes((int32_t)space, options.default_dir, folders || may_deflate);
    out->write(header);
    std::vector<trailer_file> entries;
    {
        progress_walk shown(files.size(), total);
        file_packer packer(options, out, header_at, behind, deflate_ok);
        for (const product_record &r : order)
            if (r.is_folder) packer.add_folder(p.folders[r.index]);
            else packer.add(files[r.index]);
        entries = packer.finish();
        if (may_deflate && !folders && !packer.any_deflate()) {
            header = header_bytes((int32_t)space, options.default_dir, false);
            out->patch(header_at, header);
        }
    }
    std::vector<uint8_t> end_record(vexo::file_record_size, 0);  // size 0 ends the list
    out->write(end_record);
    trailer_facts facts = {(uint32_t)(out->size() - header_at), crc_of(header), crc_of(end_record)};
    uint64_t trailer_at = out->size();
    out->write(trailer_bytes(facts, entries));
    // The locator goes where the program's header has room for it.
    std::vector<uint8_t> locator = locator_bytes(stub, out->size(), trailer_at);
    if (!locator.empty()) out->patch(vexo::locator_at, locator);
}

// Writes `bytes` to a temporary file beside `path` and renames it into place.
void write_atomically(const std::string &path, const std::vector<uint8_t> &bytes) {
    installer_output out(path);
    out.write(bytes);
    out.commit();
}

}  // namespace

// True when `path` names the existing file `output`, under any name or link.
bool is_output_file(const std::string &path, const std::string &output) {
    struct stat st, out_st;
    return !path.empty() && stat(output.c_str(), &out_st) == 0 && stat(path.c_str(), &st) == 0 &&
           st.st_dev == out_st.st_dev && st.st_ino == out_st.st_ino;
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
    return printable_path(path) + ": is " + kind + "; the output must be a regular file or a new name";
}

int create_temp(const std::string &path, std::string *temp) {
    *temp = path + ".XXXXXX";
    vexo::host::hold_ending_signals(true);
    int fd = mkstemp(temp->data());
    int error = errno;
    if (fd >= 0) vexo::host::note_file_being_written(fd, *temp);
    vexo::host::hold_ending_signals(false);
    errno = error;
    return fd;
}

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
    product p;
    std::vector<uint8_t> stub;
    bool usage, deflate_ok;
    problem_list problems = check_inputs(options, &p, &stub, &usage, &deflate_ok);
    for (const std::string &problem : problems) fprintf(stderr, "mkinstall: %s\n", problem.c_str());
    if (problems.size() > 1)
        fprintf(stderr, "mkinstall: %zu problems; no installer was written\n", problems.size());
    if (!problems.empty()) return usage ? 2 : 1;
    try {
        installer_output out(options.output);
        write_installer(options, p, stub, deflate_ok, &out);
        out.commit();
        return 0;
    } catch (const refusal &r) {
        fprintf(stderr, "mkinstall: %s\n", r.message.c_str());
        return 1;
    }
}

}  // namespace mkinstall
