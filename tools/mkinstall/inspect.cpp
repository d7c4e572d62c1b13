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
#include <nlohmann/json.hpp>
#include <set>

#include "methods.h"
#include "names.h"
#include "payload/extract.h"
#include "payload/payload.h"
#include "payload/trailer.h"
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
    case vexo::extract_interrupted: return "it was interrupted";
    case vexo::extract_bad_size: return "its size is negative";
    case vexo::extract_data_short: return "the installer file ends inside its data";
    case vexo::extract_bad_code: return "its LZW data holds a code that cannot occur";
    case vexo::extract_overrun: return "its LZW data decodes to more bytes than its size";
    case vexo::extract_truncated: return "its LZW data ends early";
    case vexo::extract_bad_crc: return "its content does not match its CRC-32";
    }
    return "unknown failure";
}

// The open installer file with its header and what was found of its trailer; closes
// it when done.
struct installer_file {
    int16_t handle = -1;
    vexo::install_header header{};
    vexo::trailer_status trailer_status = vexo::trailer_absent;
    vexo::payload_trailer trailer{};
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
        if (vexo::open_payload("MKINSTALL.INP", &handle, &header)) {
            int32_t payload_start = vexo::tell(handle) - vexo::install_header_size;
            trailer_status = vexo::find_trailer(handle, payload_start, &trailer);
            return true;
        }
        fprintf(stderr, "mkinstall: %s: %s\n", path.c_str(),
                handle == -1 ? ("cannot be opened: " + std::string(strerror(errno))).c_str()
                             : "holds no installer payload");
        return false;
    }
};

// "1A2B3C4D": a CRC-32 as unzip -v shows it.
std::string crc_text(uint32_t crc) {
    char text[9];
    snprintf(text, sizeof text, "%08X", (unsigned)crc);
    return text;
}

// How a walk stands: the installer file, the exit status and the totals so far.
struct walk_state {
    std::string path;  // the installer file, as given
    int null_fd = -1;  // /dev/null, where data that is not kept is decoded to
    int status = 0;
    int files = 0;
    int64_t total = 0, total_packed = 0;
    const vexo::payload_trailer *trailer = nullptr;  // null: no checksums to check
    std::string unchecked = "it carries no checksums";  // why not, when trailer is null
    bool reached_end = false;     // the terminating record was read
    uint32_t index = 0;           // of the current file, 0 for the first
    vexo::trailer_entry entry{};  // the current file's, when there is a trailer
    uint32_t crc = 0;             // CRC-32 of the current file's content as decoded
    // Says what went wrong with `subject` on stderr; the walk then ends with status 1.
    void fail(const std::string &subject, const std::string &what) {
        fprintf(stderr, "mkinstall: %s: %s\n", subject.c_str(), what.c_str());
        status = 1;
    }
};

// Unpacks one file's data to `output` and reports how it went, its content checked
// against the trailer's entry when there is one; *packed gets the bytes its data
// took in the installer file, or -1 when its position lies beyond what a signed
// 32-bit file position (the installer's lseek) can reach.
vexo::extract_result unpack(int16_t input, int16_t output, const vexo::file_record &r, walk_state *walk,
                            int32_t *packed) {
    errno = 0;  // so that a failed write is told by its own error only
    int32_t start = vexo::tell(input);
    const uint32_t *expected = walk->trailer ? &walk->entry.data_crc : nullptr;
    vexo::extract_result result = start == -1 ? vexo::extract_read_failed
                                              : vexo::extract_file(input, output, &r, &walk->crc, expected);
    int32_t end = vexo::tell(input);
    *packed = start == -1 || end == -1 ? -1 : end - start;
    if (*packed == -1) return vexo::extract_read_failed;
    return result;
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
    // A file that is empty already (the usual case: just created) is not truncated:
    // on ext4 a truncation costs far more than the file's writing, since it also
    // makes the close start the file's write-back at once.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        *why = std::string("cannot be created: ") + strerror(errno);
        return -1;
    }
    int error = fstat(fd, &st) != 0 ? errno : fd > 0x7FFF ? EMFILE : 0;
    bool changed = !error && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || st.st_nlink > 1);
    if (!error && !changed && st.st_size != 0 && ftruncate(fd, 0) != 0) error = errno;
    if (!error && !changed) return fd;
    *why = changed ? "changed while it was opened" : std::string("cannot be created: ") + strerror(error);
    ::close(fd);
    return -1;
}

// Writes one file's data to `fd` (closed here) with its date; removes `path` again
// when it fails.
vexo::extract_result extract_one(int16_t input, int fd, const vexo::file_record &r, const std::string &path,
                                 walk_state *walk, int32_t *packed) {
    vexo::extract_result result = unpack(input, (int16_t)fd, r, walk, packed);
    vexo::ftime stamp = r.stamp;
    if (result == vexo::extract_done && vexo::setftime((int16_t)fd, &stamp) != 0) result = vexo::extract_write_failed;
    vexo::host::file_written(fd);
    if (::close(fd) != 0 && result == vexo::extract_done) result = vexo::extract_write_failed;
    if (result != vexo::extract_done) unlink(path.c_str());
    return result;
}

// What in a record the installer would get wrong, or "": a name met before in any
// case (on DOS the later file replaces the earlier), a name the installer refuses, or
// a date or time DOS has no such day or hour for.
std::string record_problem(const vexo::file_record &r, std::set<std::string> *seen) {
    std::string upper = ascii_upper(std::string(r.name, strnlen(r.name, vexo::record_name_size)));
    if (!seen->insert(upper).second) return "its name is that of an earlier file, which it would replace on DOS";
    std::string problem = record_name_problem(r.name);
    return problem.empty() ? stamp_problem(r.stamp.ft_time, r.stamp.ft_date) : problem;
}


// What list, test or extract adds to the walk; the walker itself checks each record,
// reports damage and counts the files.
class walk_action {
public:
    virtual ~walk_action() = default;
    // Once the header is read and checked against the trailer; false ends the walk
    // with status 1.
    virtual bool begin(const vexo::install_header &, const walk_state &) { return true; }
    // Whether damage that the trailer shows in the header or records ends the walk
    // before anything is written.
    virtual bool stops_on_damage() const { return false; }
    // Told after a record's problem: what becomes of its file.
    virtual const char *refused_note() const { return ""; }
    // Decodes a record's data, leaving `input` after it; `accepted` when the record
    // passed the checks. Data not kept is still decoded, to find damage and the next
    // record.
    virtual vexo::extract_result data(int16_t input, const vexo::file_record &r, bool accepted, walk_state *walk,
                                      int32_t *packed) {
        (void)accepted;
        return unpack(input, (int16_t)walk->null_fd, r, walk, packed);
    }
    // After a file whose data decoded, with its printable name.
    virtual void file_done(const vexo::file_record &, const std::string &, int32_t, const walk_state &) {}
    // After the last record.
    virtual void end(const walk_state &) {}
};

// Says how a file's data failed to decode; `packed` is -1 for data past 2 GiB.
void report_failure(walk_state *walk, const std::string &name, vexo::extract_result result, int32_t packed) {
    bool beyond = packed == -1;  // a position past 2 GiB: damaged too
    std::string how = beyond ? "its data runs past the 2 GiB that file positions can reach" : describe(result);
    if (result == vexo::extract_write_failed && errno) how += std::string(": ") + strerror(errno);
    if (result == vexo::extract_bad_crc)
        how += " (" + crc_text(walk->crc) + ", recorded " + crc_text(walk->entry.data_crc) + ")";
    bool damaged = beyond || vexo::extract_damaged(result);
    walk->fail(walk->path, "file " + name + (damaged ? " is damaged: " : ": ") + how);
}

// The name in the record of file `index` as the trailer places it, printable.
std::string record_name_at(const installer_file &in, uint32_t index) {
    vexo::trailer_entry e;
    vexo::file_record r;
    int32_t kept = vexo::tell(in.handle);
    bool read = vexo::read_trailer_entry(in.handle, &in.trailer, index, &e) &&
                vexo::lseek(in.handle, in.trailer.payload_start + (int32_t)e.record_offset, vexo::seek_start) != -1 &&
                vexo::read_file_record(in.handle, &r);
    vexo::lseek(in.handle, kept, vexo::seek_start);
    return read ? printable(r.name, strnlen(r.name, vexo::record_name_size)) : "?";
}

// What the trailer shows of the header and records, before any file's data is
// read; false when it shows damage (said on stderr).
bool check_trailer(const installer_file &in, walk_state *walk) {
    const std::string damaged = "damaged: its integrity trailer ";
    switch (in.trailer_status) {
    case vexo::trailer_absent: return true;
    case vexo::trailer_later: walk->unchecked = "its checksums are of a later format"; return true;
    case vexo::trailer_bad_length: walk->fail(walk->path, damaged + "has a length that does not fit the file"); return false;
    case vexo::trailer_bad_check: walk->fail(walk->path, damaged + "does not match its own CRC-32"); return false;
    case vexo::trailer_bad_head: walk->fail(walk->path, damaged + "does not fit the payload in front of it"); return false;
    case vexo::trailer_sound: break;
    }
    walk->trailer = &in.trailer;
    uint32_t which;
    std::string file;
    switch (vexo::check_records(in.handle, &in.trailer, &which)) {
    case vexo::records_sound: return true;
    case vexo::records_header_differs: walk->fail(walk->path, "damaged: its install header does not match its CRC-32"); break;
    case vexo::records_record_differs:
        file = record_name_at(in, which);
        walk->fail(walk->path, "file \"" + file + "\" is damaged: its record (name, size, method, date and time) does not match its CRC-32");
        break;
    case vexo::records_misplaced:
        walk->fail(walk->path, "damaged: the record of file " + std::to_string(which + 1) + " is not where a payload can have it");
        break;
    case vexo::records_end_differs: walk->fail(walk->path, "damaged: its terminating record is not as built"); break;
    case vexo::records_unreadable: walk->fail(walk->path, "damaged: a record its integrity trailer points to cannot be read"); break;
    }
    return false;
}

// Whether the record just read, file walk->index, stands where the trailer says;
// reads its entry. True when there is no trailer.
bool record_in_place(int16_t input, walk_state *walk, const std::string &name) {
    if (!walk->trailer) return true;
    const vexo::payload_trailer *t = walk->trailer;
    if (vexo::read_trailer_entry(input, t, walk->index, &walk->entry) &&
        vexo::tell(input) - vexo::file_record_size == t->payload_start + (int32_t)walk->entry.record_offset)
        return true;
    walk->fail(walk->path, "damaged: file " + name + " is not where its integrity trailer puts it");
    return false;
}

// The checks at the terminating record: after all the trailer's files and right in
// front of it; without a trailer, not in front of the head of one whose footer is cut off.
void check_end(int16_t input, walk_state *walk) {
    const vexo::payload_trailer *t = walk->trailer;
    if (t && (walk->index != t->count || vexo::tell(input) != t->start))
        walk->fail(walk->path, "damaged: its terminating record is not where its integrity trailer puts it");
    if (vexo::trailer_cut_short(input))
        walk->fail(walk->path, "damaged: its integrity trailer is cut short (its footer is missing)");
}

// Reads the next record and its data; false once the terminating record is read or
// the next record's place is unknown.
bool walk_record(int16_t input, walk_state *walk, std::set<std::string> *seen, walk_action &action) {
    vexo::file_record r;
    if (!vexo::read_file_record(input, &r)) {
        walk->fail(walk->path, "damaged: the payload ends before its terminating record");
        return false;
    }
    if (r.size == 0) {
        walk->reached_end = true;
        check_end(input, walk);
        return false;
    }
    std::string name = printable(r.name, strnlen(r.name, vexo::record_name_size));
    if (!record_in_place(input, walk, name)) return false;
    ++walk->index;
    std::string problem = record_problem(r, seen);
    if (!problem.empty()) walk->fail(walk->path, "file \"" + name + "\": " + problem + action.refused_note());
    int32_t packed = 0;
    vexo::extract_result result = action.data(input, r, problem.empty(), walk, &packed);
    if (result != vexo::extract_done) {
        report_failure(walk, name, result, packed);
        // A file whose content is wrong still ends where the next record begins.
        return result == vexo::extract_bad_crc;
    }
    ++walk->files;
    walk->total += r.size;
    walk->total_packed += packed;
    action.file_done(r, name, packed, *walk);
    return true;
}

// Goes through every record of `path` with `action`; returns the exit status.
int walk(const std::string &path, walk_action &action) {
    installer_file in;
    if (!in.open(path)) return 1;
    walk_state state;
    state.path = path;
    if (!check_trailer(in, &state) && action.stops_on_damage()) return 1;
    if (!action.begin(in.header, state)) return 1;
    state.null_fd = ::open("/dev/null", O_WRONLY);
    std::set<std::string> seen;  // upper-case names of the files so far
    while (walk_record(in.handle, &state, &seen, action)) {
    }
    ::close(state.null_fd);
    action.end(state);
    return state.status;
}

// "N file" or "N files".
std::string files_text(int files) { return std::to_string(files) + (files == 1 ? " file" : " files"); }

// `list`: the header, a line per file and the totals.
class list_action : public walk_action {
public:
    bool begin(const vexo::install_header &header, const walk_state &walk) override {
        printf("Default directory: %s\n", printable(header.default_dir, strnlen(header.default_dir, vexo::default_dir_size)).c_str());
        printf("Required space:    %ld KB\n", (long)header.required_space);
        printf("Checksums:         %s\n", walk.trailer ? "CRC-32 of the header, every record and every file's content"
                                                      : ("none checked: " + walk.unchecked).c_str());
        printf("%-12s %10s  %-6s %10s  %-8s  %s\n", "Name", "Size", "Method", "Packed", "CRC-32", "Date and time");
        return true;
    }
    void file_done(const vexo::file_record &r, const std::string &name, int32_t packed, const walk_state &walk) override {
        printf("%-12s %10ld  %-6s %10ld  %-8s  %s\n", name.c_str(), (long)r.size, method_shown(record_coding(r.compressed)),
               (long)packed, walk.trailer ? crc_text(walk.crc).c_str() : "-",
               format_stamp(r.stamp.ft_time, r.stamp.ft_date).c_str());
    }
    void end(const walk_state &walk) override {
        printf("%s, %lld bytes, %lld packed\n", files_text(walk.files).c_str(), (long long)walk.total,
               (long long)walk.total_packed);
    }
};

// One file's entry in `list --json`; its CRC-32 as "crc32" (8 hex digits), present
// only in installers that carry checksums.
nlohmann::ordered_json file_json(const vexo::file_record &r, const std::string &name, int32_t packed,
                                 const walk_state &walk) {
    nlohmann::ordered_json file = {{"name", name},
                                   {"size", r.size},
                                   {"method", method_word(record_coding(r.compressed))},
                                   {"packed_size", packed},
                                   {"date", format_stamp(r.stamp.ft_time, r.stamp.ft_date, 'T')}};
    if (walk.trailer) file["crc32"] = crc_text(walk.crc);
    return file;
}

// `list --json`: the header, the files and the totals as one object, printed at the end.
class json_list_action : public walk_action {
public:
    explicit json_list_action(const std::string &path) { doc_["installer"] = path; }
    bool begin(const vexo::install_header &header, const walk_state &) override {
        doc_["default_directory"] = printable(header.default_dir, strnlen(header.default_dir, vexo::default_dir_size));
        doc_["required_space_kb"] = header.required_space;
        doc_["files"] = nlohmann::ordered_json::array();
        return true;
    }
    void file_done(const vexo::file_record &r, const std::string &name, int32_t packed, const walk_state &walk) override {
        doc_["files"].push_back(file_json(r, name, packed, walk));
    }
    void end(const walk_state &walk) override {
        doc_["file_count"] = walk.files;
        doc_["total_size"] = walk.total;
        doc_["total_packed_size"] = walk.total_packed;
        printf("%s\n", doc_.dump(2).c_str());
    }

private:
    nlohmann::ordered_json doc_;
};

// `test`: only the verdict, when every file decoded and every record passed.
class test_action : public walk_action {
public:
    void end(const walk_state &walk) override {
        if (walk.status != 0) return;
        if (walk.trailer)
            printf("%s: %s ok, each checked against its CRC-32\n", walk.path.c_str(), files_text(walk.files).c_str());
        else
            printf("%s: %s ok; %s, so only its structure was checked\n", walk.path.c_str(),
                   files_text(walk.files).c_str(), walk.unchecked.c_str());
    }
};

// `extract`: each accepted file written into `dir`, created once the payload is found.
// With names given, only those files are written; the others are decoded to check them.
class extract_action : public walk_action {
public:
    extract_action(const std::string &dir, const std::vector<std::string> &names) : dir_(dir) {
        for (const std::string &name : names) wanted_.insert(ascii_upper(name));
    }
    // The names asked for that no record had, in capitals; none when the walk did
    // not get through the records.
    std::vector<std::string> missing() const {
        std::vector<std::string> left;
        if (!walked_) return left;
        for (const std::string &name : wanted_)
            if (!found_.count(name)) left.push_back(name);
        return left;
    }
    bool stops_on_damage() const override { return true; }
    bool begin(const vexo::install_header &, const walk_state &) override {
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        if (std::filesystem::is_directory(dir_)) return true;
        fprintf(stderr, "mkinstall: %s: is not a directory and cannot be created%s%s\n", dir_.c_str(),
                ec ? ": " : "", ec ? ec.message().c_str() : "");
        return false;
    }
    const char *refused_note() const override { return "; not extracted"; }
    void end(const walk_state &walk) override { walked_ = walk.reached_end; }
    vexo::extract_result data(int16_t input, const vexo::file_record &r, bool accepted, walk_state *walk,
                              int32_t *packed) override {
        std::string name = ascii_upper(std::string(r.name, strnlen(r.name, vexo::record_name_size)));
        bool asked = wanted_.empty() || wanted_.count(name);
        if (asked) found_.insert(name);
        if (!accepted || !asked) return walk_action::data(input, r, accepted, walk, packed);
        std::string out_path = dir_ + "/" + r.name, why;
        // A signal that ends mkinstall while the file is written removes it.
        vexo::host::hold_ending_signals(true);
        int fd = create_output(out_path, &why);
        if (fd >= 0) vexo::host::note_file_being_written(fd, out_path);
        vexo::host::hold_ending_signals(false);
        if (fd >= 0) return extract_one(input, fd, r, out_path, walk, packed);
        walk->fail(out_path, why + refused_note());
        return walk_action::data(input, r, accepted, walk, packed);
    }

private:
    std::string dir_;
    std::set<std::string> wanted_, found_;  // in capitals
    bool walked_ = false;
};

}  // namespace

int run_list(const std::string &installer, bool json) {
    if (json) {
        json_list_action list(installer);
        return walk(installer, list);
    }
    list_action list;
    return walk(installer, list);
}

int run_test(const std::string &installer) {
    test_action test;
    return walk(installer, test);
}

int run_extract(const std::string &installer, const std::string &dir, const std::vector<std::string> &names) {
    extract_action extract(dir, names);
    int status = walk(installer, extract);
    for (const std::string &name : extract.missing()) {
        fprintf(stderr, "mkinstall: %s: holds no file %s\n", installer.c_str(), name.c_str());
        status = 1;
    }
    return status;
}

}  // namespace mkinstall
