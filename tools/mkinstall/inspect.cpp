// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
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
#include <algorithm>
#include <set>
#include <unordered_set>

#include "methods.h"
#include "names.h"
#include "payload/extract.h"
#include "payload/reader.h"
#include "payload/record_name.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "printable_path.h"
#include "volume_aliases.h"
#include "progress.h"

namespace mkinstall {

namespace {

// What each payload result is in mkinstall's words: said of the installer file, or of
// the file whose data it concerns ("its" is then that file's); "{record}" stands for
// the record concerned. Every result has words here: a test goes through the enum.
struct result_words_entry {
    vexo::payload_result result;
    const char *words;
};
const result_words_entry result_words_table[] = {
    {vexo::result_ok, "ok"},
    {vexo::result_end, "its terminating record is read"},
    {vexo::result_no_memory, "no memory for the decoder"},
    {vexo::result_read_failed, "the installer file could not be read"},
    {vexo::result_create_failed, "it could not be created"},
    {vexo::result_write_failed, "it could not be written"},
    {vexo::result_date_failed, "it could not be written"},  // its date and time
    {vexo::result_close_failed, "it could not be written"},
    {vexo::result_interrupted, "it was interrupted"},
    {vexo::result_bad_name, "its name is not one the installer creates"},
    {vexo::result_device, "its name is that of a device"},
    {vexo::result_bad_size, "its size is negative"},
    {vexo::result_data_short, "the installer file ends inside its data"},
    {vexo::result_bad_code, "its compressed data holds a code that cannot occur"},
    {vexo::result_overrun, "its compressed data decodes to more bytes than its size"},
    {vexo::result_truncated, "its compressed data ends early"},
    {vexo::result_bad_crc, "its content does not match its CRC-32"},
    {vexo::result_out_of_reach, "its data runs past the 2 GiB that file positions can reach"},
    {vexo::result_payload_short, "the payload ends before its terminating record"},
    {vexo::result_file_misplaced, "{record} is not where its integrity trailer puts it"},
    {vexo::result_end_misplaced, "its terminating record is not where its integrity trailer puts it"},
    {vexo::result_trailer_cut, "its integrity trailer is cut short (its footer is missing)"},
    {vexo::result_trailer_length, "its integrity trailer has a length that does not fit the file"},
    {vexo::result_trailer_check, "its integrity trailer does not match its own CRC-32"},
    {vexo::result_trailer_head, "its integrity trailer does not fit the payload in front of it"},
    {vexo::result_header_differs, "its install header does not match its CRC-32"},
    {vexo::result_record_differs, "its record (name, size, method, date and time) does not match its CRC-32"},
    {vexo::result_record_out_of_place, "{record} is not where a payload can have it"},
    {vexo::result_end_differs, "its terminating record is not as built"},
    {vexo::result_record_unreadable, "{record} cannot be read where its integrity trailer puts it"},
    {vexo::result_installer_cut, "it is shorter than its locator says (cut short)"},
    {vexo::result_program_differs, "the program in front of the payload does not match its CRC-32"},
    {vexo::result_trailer_missing, "its integrity trailer is not where its locator puts it"},
    {vexo::result_name_twice, "{record} has the name of a file before it"},
    {vexo::result_folder, "a folder"},
    {vexo::result_folders_unchecked, "it may hold folders or deflate data but has no integrity trailer to check them by"},
    {vexo::result_bad_folder, "{record} is a folder that cannot lie there (its depth, or a path over 63 characters)"},
    {vexo::result_volume_missing, "its set's next volume file is not beside the installer"},
    {vexo::result_volume_foreign, "its set's next volume file is another set's"},
    {vexo::result_volume_other, "its set's next volume file is another disk's of the set"},
    {vexo::result_volume_damaged, "its set's next volume file is damaged"},
    {vexo::result_bad_block, "its deflate data holds a block of an unknown type"},
    {vexo::result_stored_length, "its deflate data holds a stored block whose length disagrees with its check"},
    {vexo::result_bad_lengths, "its deflate data holds code lengths that make no code"},
    {vexo::result_far_distance, "its deflate data reaches back before its start"},
};

// The words of `r`, `record` standing for the record concerned.
std::string result_text(vexo::payload_result r, const std::string &record = "a record") {
    const char *words = payload_result_words(r);
    std::string text = words ? words : "an unknown failure";
    size_t at = text.find("{record}");
    if (at != std::string::npos) text.replace(at, strlen("{record}"), record);
    return text;
}

// The same, said of the installer file: damage as such.
std::string installer_text(vexo::payload_result r, const std::string &record = "a record") {
    return (vexo::result_damaged(r) ? "damaged: " : "") + result_text(r, record);
}

// The DOS name the installer's reader opens the installer file by (no record can
// have it: it is no 8.3 name).
const char *const installer_alias = "MKINSTALL.INP";

// The installer file read by the installer's own payload reader; closed when done.
struct installer_file {
    vexo::payload_reader reader{};
    struct stat file {};  // its status once opened
    installer_file() { vexo::reader_clear(&reader); }
    ~installer_file() { vexo::close_payload(&reader); }
    // Opens the payload; false with a message when there is none.
    bool open(const std::string &path, const shown_names &names) {
        const std::string shown = printable_path(names.disks.empty() ? path : names.disks[0]);
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            fprintf(stderr, "mkinstall: %s: cannot be opened: %s\n", shown.c_str(), strerror(errno));
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            fprintf(stderr, "mkinstall: %s: is not a regular file\n", shown.c_str());
            return false;
        }
        // The installer's reader opens by DOS name: let that name be the host file.
        // It is noted as the program's own file, as vexo-setup notes the installer it
        // runs, so that no file extracted from it is created over it, by any name.
        vexo::host::alias_file(installer_alias, path);
        vexo::host::note_own_file(installer_alias);
        vexo_tools::alias_volumes(installer_alias, path);
        if (vexo::open_payload(installer_alias, &reader)) {
            if (fstat(reader.in.handle, &file) != 0) file = st;
            return true;
        }
        fprintf(stderr, "mkinstall: %s: %s\n", shown.c_str(),
                reader.in.handle == -1 ? ("cannot be opened: " + std::string(strerror(errno))).c_str()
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
    std::string host_path;  // the installer file as given
    std::vector<std::string> disk_names;  // a set's disks as messages name them, or none
    std::string path;  // the installer file, as messages show it
    struct stat file {};  // its status
    vexo::payload_reader *reader = nullptr;
    int null_fd = -1;  // /dev/null, where data that is not kept is decoded to
    int status = 0;
    int files = 0;
    int folders = 0;  // folders' records walked
    int64_t total = 0, total_packed = 0;
    bool checked = false;  // the files are checked against the integrity trailer
    std::string unchecked = "it carries no checksums";  // why not, when unchecked
    bool reached_end = false;  // the terminating record was read
    // Reading past damage, with a sound trailer: a file whose record or data is
    // damaged is passed over, the walk going on at the next file's record by the
    // trailer's entry.
    bool past_damage = false;
    bool check_each = false;   // the records were not all checked up front: each is, before it is read
    bool lost_place = false;   // the reader must be moved to file `index`'s record first
    bool end_damaged = false;  // the terminating record is not as built (said up front)
    uint32_t index = 0;        // the next file's, from 0
    // Says what went wrong with `subject` on stderr; the walk then ends with status 1.
    void fail(const std::string &subject, const std::string &what) {
        progress_clear();
        fprintf(stderr, "mkinstall: %s: %s\n", subject.c_str(), what.c_str());
        status = 1;
    }
};

// Unpacks the current file's data to `output` and reports how it went, its content
// checked against the trailer when there is one; *packed gets the bytes its data
// took in the installer file.
vexo::payload_result unpack(int output, walk_state *walk, int32_t *packed) {
    errno = 0;  // so that a failed write is told by its own error only
    int32_t start = vexo::input_position(&walk->reader->in);
    vexo::payload_result result = vexo::unpack_file(walk->reader, (int16_t)output);
    *packed = vexo::input_position(&walk->reader->in) - start;
    return result;
}

// Whether the existing file `st` (lstat's) of the name a record stands for may be
// replaced by an extracted file; *why says why not. Only a regular file with write permission (the
// installer's own test for read-only files, which root would pass otherwise) and no
// other name is overwritten; a link is not followed, so that nothing outside the
// directory is touched. (install_file's creation makes the same checks on the file
// it opens.)
bool may_replace(const struct stat &st, std::string *why) {
    if (!S_ISREG(st.st_mode)) {
        *why = S_ISLNK(st.st_mode) ? "is a symbolic link" : "exists and is not a regular file";
        return false;
    }
    if ((st.st_mode & 0222) == 0) {
        *why = "is read-only";
        return false;
    }
    if (st.st_nlink > 1) {
        *why = "has other hard links, which would change with it";
        return false;
    }
    return true;
}

// What in a record the installer would get wrong, or "": a name met before in any
// case (on DOS the later file replaces the earlier), a name the installer refuses, or
// a date or time DOS has no such day or hour for.
std::string record_problem(const vexo::file_record &r, const char *path, std::unordered_set<std::string> *seen) {
    std::string upper = ascii_upper(path);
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
    // Decodes the current file's data, leaving the reader after it; `accepted` when
    // the record passed the checks. Data not kept is still decoded, to find damage
    // and the next record.
    virtual vexo::payload_result data(bool accepted, walk_state *walk, int32_t *packed) {
        (void)accepted;
        return unpack(walk->null_fd, walk, packed);
    }
    // After a file whose data decoded, with its printable path.
    virtual void file_done(const vexo::file_record &, const std::string &, int32_t, const walk_state &) {}
    // After a folder's record, with its printable path; false ends the walk with
    // status 1 (a folder that could not be made).
    virtual bool folder_done(const vexo::file_record &, const std::string &, walk_state *) { return true; }
    // After a file whose record or data is damaged, passed over; `packed` is -1 when
    // not known, `why` says what was wrong.
    virtual void file_damaged(const vexo::file_record &, const std::string &, int64_t, const std::string &,
                              const walk_state &) {}
    // After the last record, before end: what is still being done is finished.
    virtual void finish(walk_state *) {}
    // After the last record.
    virtual void end(const walk_state &) {}
};

// Says how a file's data failed to decode; what it says of the file.
std::string report_failure(walk_state *walk, const std::string &name, vexo::payload_result result) {
    std::string how = result_text(result);
    if ((result == vexo::result_write_failed || result == vexo::result_date_failed ||
         result == vexo::result_close_failed) && errno)
        how += std::string(": ") + strerror(errno);
    if (result == vexo::result_bad_crc)
        how += " (" + crc_text(walk->reader->crc) + ", recorded " + crc_text(walk->reader->expected_crc) + ")";
    walk->fail(walk->path, "file " + name + (vexo::result_damaged(result) ? " is damaged: " : ": ") + how);
    return how;
}

// A record's name, printable.
std::string record_name(const vexo::file_record &r) { return printable(r.name, strnlen(r.name, vexo::record_name_size)); }

// Whether the walk stopped at a set's disk that could not be had (named when it was
// looked for): the file there was not read to its end, not found damaged.
bool disk_missing(const walk_state &walk) { return walk.reader->in.halted != vexo::result_ok; }

// The reader's asker for a set's next disk: nobody is there to put it in, so the
// volume file that is missing or wrong is named, and the walk ends on why.
vexo::payload_result name_missing_disk(void *owner, uint16_t disk, uint16_t disks, vexo::payload_result why) {
    walk_state *walk = (walk_state *)owner;
    // A volume copied out of a set's image is named by the image.
    bool image = disk <= walk->disk_names.size();
    std::string volume(walk->host_path.size() + 5, '\0');
    vexo::volume_file_name(walk->host_path.c_str(), disk, &volume[0], (uint16_t)volume.size());
    volume = image ? walk->disk_names[disk - 1] : volume.c_str();
    std::string what = why == vexo::result_volume_foreign ? "another set's volume"
                       : why == vexo::result_volume_other ? "another disk's volume of this set"
                       : why == vexo::result_volume_damaged ? "a damaged volume"
                       : why == vexo::result_read_failed ? "an unreadable volume"
                       : "";
    if (what.empty()) what = image ? "holds no volume file" : "is missing";
    else what = (image ? "holds " : "is ") + what;
    what += " (disk " + std::to_string(disk) + " of " + std::to_string(disks) + ")";
    walk->fail(printable_path(volume), what);
    return why == vexo::result_ok ? vexo::result_volume_missing : why;
}

// What the trailer shows of the header and records, before any file's data is
// read; false when it shows damage (said on stderr).
bool check_trailer(walk_state *walk) {
    vexo::payload_reader *r = walk->reader;
    vexo::payload_result found = vexo::check_payload(r, vexo::transfer_buffer, vexo::transfer_buffer_size);
    vexo::reader_ask_disks(r, name_missing_disk, walk);
    walk->checked = r->checksums == vexo::checksums_in_use;
    if (r->checksums == vexo::checksums_later) walk->unchecked = "its checksums are of a later format";
    else if (!walk->checked && found != vexo::result_ok) walk->unchecked = "the installer is damaged where they would be found";
    // Damage in the header or the records leaves the trailer sound: the files are
    // still checked, each damaged one passed over; damage in the trailer itself, or
    // where it points, leaves nothing to go by.
    // A file the trailer shows with a name or size that must not be installed is one
    // of its record's problems, said by the walk.
    bool record_problem = found == vexo::result_bad_name || found == vexo::result_bad_size ||
                          found == vexo::result_name_twice;
    bool sound = found == vexo::result_ok || found == vexo::result_header_differs ||
                 found == vexo::result_record_differs || found == vexo::result_end_differs || record_problem;
    walk->past_damage = walk->checked && sound;
    walk->check_each = found == vexo::result_header_differs || found == vexo::result_record_differs;
    walk->end_damaged = found == vexo::result_end_differs;
    if (found == vexo::result_ok) return true;
    // A damaged record, or one whose name or size must not be installed: the walk
    // checks each record and names every damaged one.
    if (found == vexo::result_record_differs || record_problem) walk->status = 1;
    else if (found == vexo::result_record_out_of_place)
        walk->fail(walk->path, installer_text(found, "the record of file " + std::to_string(r->failed_file + 1)));
    else walk->fail(walk->path, installer_text(found));
    return false;
}

// Says why the walk through the records ended before a file's data, at `next`;
// reached_end when that was the terminating record.
void report_end(walk_state *walk, vexo::payload_result next) {
    walk->reached_end = next == vexo::result_end || next == vexo::result_end_misplaced || next == vexo::result_trailer_cut;
    if (next != vexo::result_end)
        walk->fail(walk->path, installer_text(next, "file " + record_name(walk->reader->record)));
}

// What is wrong with a record that is not as built.
std::string record_damage(const walk_state *walk) {
    return walk->reader->trailer.version == vexo::trailer_version_records
               ? result_text(vexo::result_record_differs)
               : "its record (name, size, method, date and time) is not its copy in the integrity trailer";
}

// Says that the record just read is not as built and passes its file over: the walk
// goes on at the next file's record.
void pass_record(walk_state *walk, walk_action &action) {
    const vexo::file_record &r = walk->reader->record;
    std::string name = record_name(r), why = record_damage(walk);
    walk->fail(walk->path, "file \"" + name + "\" is damaged: " + why);
    action.file_damaged(r, name, -1, why, *walk);
    ++walk->index;
    ++walk->files;  // its size, as damaged as the rest, is not counted
    walk->lost_place = true;
}

// With a sound trailer, moves the reader to file walk->index's record where it must
// be (after a damaged file, or when each record is checked); false when the walk ends
// there. A damaged record is said, its file passed over (*passed).
bool place_next(walk_state *walk, walk_action &action, bool *passed) {
    *passed = false;
    if (!walk->past_damage || !(walk->check_each || walk->lost_place)) return true;
    vexo::payload_reader *r = walk->reader;
    vexo::payload_result placed = vexo::seek_file(r, walk->index);
    walk->lost_place = false;
    if (placed == vexo::result_ok) return true;
    if (placed == vexo::result_record_differs && walk->index < r->trailer.count) {
        pass_record(walk, action);
        *passed = true;
        return true;
    }
    // A set's disk that could not be had was named when it was looked for.
    if (r->in.halted != vexo::result_ok) {
        walk->status = 1;
        return false;
    }
    walk->reached_end = placed == vexo::result_record_differs;
    walk->fail(walk->path, installer_text(walk->reached_end ? vexo::result_end_differs : placed,
                                          "the record of file " + std::to_string(walk->index + 1)));
    return false;
}

// After file `record`'s data failed at `start` (its first byte), with a sound
// trailer: lets the action show the file and marks the next record's place as lost.
void pass_damaged(walk_state *walk, walk_action &action, const vexo::file_record &record, const std::string &name,
                  int32_t start, const std::string &why) {
    vexo::payload_reader *r = walk->reader;
    vexo::payload_result placed = vexo::seek_file(r, walk->index);
    bool known = placed == vexo::result_ok || placed == vexo::result_record_differs;
    int64_t packed = known ? vexo::input_position(&r->in) - start : -1;
    action.file_damaged(record, name, packed, why, *walk);
    walk->lost_place = true;
    ++walk->files;
    walk->total += record.size;
    if (known) walk->total_packed += packed;
}

// After a folder's record: its problems said (a name met before, a date that cannot
// be), and the action told.
bool walk_folder(walk_state *walk, std::unordered_set<std::string> *seen, walk_action &action) {
    vexo::payload_reader *reader = walk->reader;
    ++walk->index;
    ++walk->folders;
    std::string path = printable(reader->path, strlen(reader->path));
    std::string problem = record_problem(reader->record, reader->path, seen);
    if (!problem.empty()) walk->fail(walk->path, "folder \"" + path + "\": " + problem);
    return action.folder_done(reader->record, path, walk);
}

// Reads the next record and its data; false once the terminating record is read or
// the next record's place is unknown.
bool walk_record(walk_state *walk, std::unordered_set<std::string> *seen, walk_action &action) {
    vexo::payload_reader *reader = walk->reader;
    if (walk->end_damaged && walk->index == reader->trailer.count) {
        walk->reached_end = true;  // said up front
        return false;
    }
    bool passed;
    if (!place_next(walk, action, &passed)) return false;
    if (passed) return true;
    vexo::payload_result next = vexo::next_file(reader);
    if (next == vexo::result_record_differs) {
        pass_record(walk, action);
        return true;
    }
    if (next == vexo::result_folder) return walk_folder(walk, seen, action);
    // A name not to be created is one of the record's problems below; its data can
    // still be passed over.
    if (next != vexo::result_ok && next != vexo::result_bad_name && next != vexo::result_bad_size) {
        report_end(walk, next);
        return false;
    }
    ++walk->index;
    const vexo::file_record r = reader->record;
    std::string name = printable(reader->path, strlen(reader->path));
    std::string problem = record_problem(r, reader->path, seen);
    if (!problem.empty()) walk->fail(walk->path, "file \"" + name + "\": " + problem + action.refused_note());
    int32_t packed = 0, start = vexo::input_position(&reader->in);
    vexo::payload_result result = next == vexo::result_bad_size ? next : action.data(problem.empty(), walk, &packed);
    if (result != vexo::result_ok) {
        std::string why = report_failure(walk, name, result);
        // Damage, or an output file that failed, is passed over; when the installer
        // file cannot be read, or memory is out, nothing behind it can be read either.
        bool go_on = result != vexo::result_read_failed && result != vexo::result_no_memory &&
                     result != vexo::result_interrupted;
        if (walk->past_damage && go_on) {
            pass_damaged(walk, action, r, name, start, why);
            return true;
        }
        // A file whose content is wrong still ends where the next record begins.
        return result == vexo::result_bad_crc;
    }
    ++walk->files;
    walk->total += r.size;
    walk->total_packed += packed;
    action.file_done(r, name, packed, *walk);
    progress_file_done(name);
    return true;
}

// Goes through every record of `path` with `action`; returns the exit status.
int walk(const std::string &path, walk_action &action, const shown_names &names) {
    installer_file in;
    if (!in.open(path, names)) return 1;
    walk_state state;
    state.host_path = path;
    state.disk_names = names.disks;
    state.path = printable_path(names.disks.empty() ? path : names.disks[0]);
    state.file = in.file;
    state.reader = &in.reader;
    if (!check_trailer(&state) && action.stops_on_damage() && !state.past_damage) return 1;
    // An installer cut inside its header has no records to walk.
    if (!in.reader.header_read) return 1;
    if (!action.begin(in.reader.header, state)) return 1;
    state.null_fd = ::open("/dev/null", O_WRONLY);
    std::unordered_set<std::string> seen;  // upper-case names of the files so far
    if (state.checked) seen.reserve(in.reader.trailer.count);  // no rehashing on the way
    // A set's payload runs on past disk 1's end.
    progress_walk shown(state.checked ? in.reader.trailer.count : 0,
                        (uint64_t)std::max(in.reader.in.end, in.reader.trailer.payload_end), in.reader.in.handle);
    while (walk_record(&state, &seen, action)) {
    }
    shown.end();
    ::close(state.null_fd);
    action.finish(&state);
    action.end(state);
    return state.status;
}

// A path beneath the destination as names are matched: in capitals, with "\\" for
// "/" (a NAME to extract may be given either way).
std::string dos_path_key(const std::string &path) {
    std::string key = ascii_upper(path);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

// The disks the installer comes on: more than 1 for a disk set.
int disks(const walk_state &walk) { return walk.checked ? walk.reader->trailer.disks : 1; }

// "N file" or "N files".
std::string files_text(int files) { return std::to_string(files) + (files == 1 ? " file" : " files"); }

// "N folder" or "N folders".
std::string folders_text(int folders) { return std::to_string(folders) + (folders == 1 ? " folder" : " folders"); }

// `list`: the header, a line per file and the totals.
class list_action : public walk_action {
public:
    // The name column fits the longest path the trailer shows (a file's name behind the
    // deepest folder), 12 characters (8.3) at least.
    bool begin(const vexo::install_header &header, const walk_state &walk) override {
        int deepest = walk.checked ? walk.reader->trailer.deepest : 0;
        width_ = deepest ? deepest + 1 + 12 : 12;
        printf("Default directory: %s\n", printable(header.default_dir, strnlen(header.default_dir, vexo::default_dir_size)).c_str());
        printf("Required space:    %ld KB\n", (long)header.required_space);
        printf("Checksums:         %s\n", walk.checked ? "CRC-32 of the header, every record and every file's content"
                                                      : ("none checked: " + walk.unchecked).c_str());
        if (disks(walk) > 1) printf("Disks:             %d (a disk set)\n", disks(walk));
        line("Name", "Size", "Method", "Packed", "CRC-32", "Date and time");
        return true;
    }
    void file_done(const vexo::file_record &r, const std::string &name, int32_t packed, const walk_state &walk) override {
        line(name, std::to_string(r.size), method_shown(record_coding(r.compressed, walk.reader->folders)),
             std::to_string(packed), walk.checked ? crc_text(walk.reader->crc) : "-", format_stamp(r.stamp.ft_time, r.stamp.ft_date));
    }
    // Shown as "damaged" in place of the CRC-32 ("unread" where a set's disk is
    // missing); what was wrong is said on stderr.
    void file_damaged(const vexo::file_record &r, const std::string &name, int64_t packed, const std::string &,
                      const walk_state &walk) override {
        line(name, std::to_string(r.size), method_shown(record_coding(r.compressed, walk.reader->folders)),
             packed < 0 ? "-" : std::to_string(packed), disk_missing(walk) ? "unread" : "damaged",
             format_stamp(r.stamp.ft_time, r.stamp.ft_date));
    }
    // A folder by its path and a backslash, its date and time.
    bool folder_done(const vexo::file_record &r, const std::string &path, walk_state *) override {
        line(path + "\\", "", "folder", "", "", format_stamp(r.stamp.ft_time, r.stamp.ft_date));
        return true;
    }
    void end(const walk_state &walk) override {
        printf("%s%s, %lld bytes, %lld packed\n", files_text(walk.files).c_str(),
               walk.folders ? (" in " + folders_text(walk.folders)).c_str() : "", (long long)walk.total,
               (long long)walk.total_packed);
    }

private:
    // One line of the table, its columns as wide as the header's.
    void line(const std::string &name, const std::string &size, const std::string &method, const std::string &packed,
              const std::string &crc, const std::string &date) const {
        printf("%-*s %10s  %-7s %10s  %-8s  %s\n", width_, name.c_str(), size.c_str(), method.c_str(), packed.c_str(),
               crc.c_str(), date.c_str());
    }
    int width_ = 12;  // of the name column
};

// One file's entry in `list --json`; its CRC-32 as "crc32" (8 hex digits), present
// only in installers that carry checksums.
nlohmann::ordered_json file_json(const vexo::file_record &r, const std::string &path, int32_t packed,
                                 const walk_state &walk) {
    nlohmann::ordered_json file = {{"name", printable(r.name, strnlen(r.name, vexo::record_name_size))},
                                   {"path", path},
                                   {"type", "file"},
                                   {"size", r.size},
                                   {"method", method_word(record_coding(r.compressed, walk.reader->folders))},
                                   {"packed_size", packed},
                                   {"date", format_stamp(r.stamp.ft_time, r.stamp.ft_date, 'T')}};
    if (walk.checked) file["crc32"] = crc_text(walk.reader->crc);
    return file;
}

// `list --json`: the header, the files and the totals as one object, printed at the end.
class json_list_action : public walk_action {
public:
    explicit json_list_action(const std::string &path) { doc_["installer"] = path; }
    bool begin(const vexo::install_header &header, const walk_state &walk) override {
        doc_["default_directory"] = printable(header.default_dir, strnlen(header.default_dir, vexo::default_dir_size));
        doc_["required_space_kb"] = header.required_space;
        doc_["disks"] = disks(walk);
        doc_["files"] = nlohmann::ordered_json::array();
        return true;
    }
    void file_done(const vexo::file_record &r, const std::string &name, int32_t packed, const walk_state &walk) override {
        doc_["files"].push_back(file_json(r, name, packed, walk));
    }
    // With "damaged" saying what was wrong ("unread" where a set's disk is missing),
    // and no "crc32"; "packed_size" when known.
    void file_damaged(const vexo::file_record &r, const std::string &name, int64_t packed, const std::string &why,
                      const walk_state &walk) override {
        nlohmann::ordered_json file = file_json(r, name, (int32_t)packed, walk);
        file.erase("crc32");
        if (packed < 0) file.erase("packed_size");
        file[disk_missing(walk) ? "unread" : "damaged"] = why;
        doc_["files"].push_back(file);
    }
    // A folder: its name, path, type and date.
    bool folder_done(const vexo::file_record &r, const std::string &path, walk_state *) override {
        doc_["files"].push_back({{"name", printable(r.name, strnlen(r.name, vexo::record_name_size))},
                                 {"path", path},
                                 {"type", "folder"},
                                 {"date", format_stamp(r.stamp.ft_time, r.stamp.ft_date, 'T')}});
        return true;
    }
    void end(const walk_state &walk) override {
        doc_["file_count"] = walk.files;
        doc_["folder_count"] = walk.folders;
        doc_["total_size"] = walk.total;
        doc_["total_packed_size"] = walk.total_packed;
        // A host name that is no UTF-8 (the installer's) cannot be said in JSON as it is.
        printf("%s\n", doc_.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    }

private:
    nlohmann::ordered_json doc_;
};

// `test`: only the verdict, when every file decoded and every record passed.
class test_action : public walk_action {
public:
    // A file whose data failed where no trailer lets the walk pass it over ends the
    // walk there; one the trailer lets it pass over is told by file_damaged.
    vexo::payload_result data(bool accepted, walk_state *walk, int32_t *packed) override {
        vexo::payload_result result = walk_action::data(accepted, walk, packed);
        if (vexo::result_damaged(result) && !walk->past_damage) ++damaged_;
        return result;
    }
    void file_damaged(const vexo::file_record &, const std::string &, int64_t, const std::string &,
                      const walk_state &walk) override {
        if (!disk_missing(walk)) ++damaged_;
    }
    void end(const walk_state &walk) override {
        if (walk.status != 0) {
            // What failed is said on stderr, file by file; the count of each here
            // where files were found damaged (not where the file could not be read).
            if (damaged_ == 0) return;
            int ok = walk.files - damaged_;
            printf("%s: %s ok, %d damaged%s\n", walk.path.c_str(), files_text(ok < 0 ? 0 : ok).c_str(), damaged_,
                   walk.reached_end ? "" : "; the files behind the damage could not be reached");
            return;
        }
        if (walk.checked)
            printf("%s: %s ok, each checked against its CRC-32\n", walk.path.c_str(), files_text(walk.files).c_str());
        else
            printf("%s: %s ok; %s, so only its structure was checked\n", walk.path.c_str(),
                   files_text(walk.files).c_str(), walk.unchecked.c_str());
        // Bytes behind the end its locator gives (a download tool's, a signature),
        // counted from the file's size: the reader's count stops at 2 GiB.
        int64_t behind = walk.reader->located ? (int64_t)walk.file.st_size - walk.reader->locator.length : 0;
        if (behind > 0)
            printf("%s: %lld bytes behind the installer's end are not its own; left alone\n", walk.path.c_str(),
                   (long long)behind);
    }

private:
    int damaged_ = 0;  // files found damaged
};

// `extract`: each accepted file written into `dir`, created once the payload is found,
// or with no `dir` to standard output. With names given, only those files are
// written; the others are decoded to check them.
class extract_action : public walk_action {
public:
    extract_action(const std::string &dir, const std::vector<std::string> &names, bool overwrite)
        : dir_(dir), overwrite_(overwrite) {
        for (const std::string &name : names) wanted_.insert(dos_path_key(name));
    }
    ~extract_action() override { vexo::host::set_replace_rule(nullptr, nullptr); }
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
    bool begin(const vexo::install_header &, const walk_state &walk) override {
        installer_ = walk.file;
        if (dir_.empty()) return true;  // to standard output
        note_missing_folders();
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        std::string error;
        // The files are installed by the installer's own routine, into DIR as drive
        // C's root and current directory.
        if (std::filesystem::is_directory(dir_) && vexo::host::map_drive('C', dir_, &error)) {
            vexo::host::set_current_drive(2);
            vexo::host::set_write_behind(true);  // a big file's writes overlap its decoding
            vexo::host::index_own_changes_only(true);
            vexo::host::set_replace_rule(replace_check, this);
            return true;
        }
        fprintf(stderr, "mkinstall: %s: is not a directory and cannot be created%s%s\n", printable_path(dir_).c_str(),
                ec ? ": " : "", ec ? ec.message().c_str() : "");
        return false;
    }
    // Removes the folders begin() created, deepest first, where they stayed empty.
    void remove_empty_folders() const {
        for (const std::string &folder : created_) ::rmdir(folder.c_str());
    }
    const char *refused_note() const override { return "; not extracted"; }
    // No file is made after the walk: the folders' index goes while the last files
    // are written.
    void finish(walk_state *walk) override {
        vexo::host::forget_folder_names();
        report_failed_behind(walk, true);
    }
    void end(const walk_state &walk) override { walked_ = walk.reached_end; }
    // Each folder is made as the installer makes it, beneath DIR; with names given,
    // only the folders of the files asked for, as each is reached.
    bool folder_done(const vexo::file_record &, const std::string &, walk_state *walk) override {
        if (dir_.empty() || !wanted_.empty()) return true;
        if (vexo::install_folder(walk->reader) != vexo::result_ok)
            walk->fail(out_path(walk->reader->path), "cannot be made: " + std::string(strerror(errno)));
        return true;
    }
    vexo::payload_result data(bool accepted, walk_state *walk, int32_t *packed) override {
        const char *path = walk->reader->path;
        std::string name = dos_path_key(path);
        bool asked = wanted_.empty() || wanted_.count(name);
        if (asked && !wanted_.empty()) found_.insert(name);
        if (!accepted || !asked) return walk_action::data(accepted, walk, packed);
        if (dir_.empty()) return to_stdout(walk, packed);
        if (!wanted_.empty()) make_folders_of(path);
        // Reported by the path given. The file is created exclusively first: only a
        // name that exists (in any case: the file DOS would replace) is looked at, by
        // replace_check, which notes why it stays.
        std::string out_path = this->out_path(path);
        refusal_.clear();
        errno = 0;  // so that a failed write is told by its own error only
        int32_t start = vexo::input_position(&walk->reader->in);
        vexo::payload_result result = vexo::install_file(walk->reader, path);
        if (result == vexo::result_create_failed && !refusal_.empty()) {
            walk->fail(out_path, refusal_);
            return walk_action::data(accepted, walk, packed);
        }
        if (result == vexo::result_create_failed || result == vexo::result_device) {
            walk->fail(out_path, std::string("cannot be created: ") + strerror(errno) + refused_note());
            return walk_action::data(accepted, walk, packed);
        }
        *packed = vexo::input_position(&walk->reader->in) - start;
        report_failed_behind(walk, false);
        return result;
    }

private:
    // A path beneath the destination as the host path it is written to, printable.
    std::string out_path(const char *path) const {
        std::string host = path;
        std::replace(host.begin(), host.end(), '\\', '/');
        return printable_path(dir_) + "/" + host;
    }
    // The folders a file asked for by name lies in, made as the installer makes them
    // (one that cannot be made leaves the file to fail, and say why).
    static void make_folders_of(const char *path) {
        for (size_t i = 0; path[i]; ++i)
            if (path[i] == '\\') vexo::mkdir(std::string(path, i).c_str());
    }
    // Says which of the files written behind (their writes overlap the walk) failed
    // since the last look, each removed; with `wait`, once all are done with. The
    // walk went on behind such a file: its data was read to the end.
    static void report_failed_behind(walk_state *walk, bool wait) {
        for (const vexo::host::file_failed_behind &f : vexo::host::files_failed_behind(wait)) {
            errno = f.error;
            report_failure(walk, printable(f.path.c_str(), f.path.size()), vexo::result_write_failed);
        }
    }
    // Whether an existing name may be replaced (not the installer being read, by any
    // name; may_replace; and --overwrite given); else refusal_ says why it stays.
    static bool replace_check(const struct stat &existing, void *context) {
        extract_action *self = static_cast<extract_action *>(context);
        std::string why;
        if (existing.st_dev == self->installer_.st_dev && existing.st_ino == self->installer_.st_ino)
            self->refusal_ = std::string("is the installer being read") + self->refused_note();
        else if (!may_replace(existing, &why)) self->refusal_ = why + self->refused_note();
        else if (!self->overwrite_) self->refusal_ = "exists; left as it is (--overwrite replaces it)";
        return self->refusal_.empty();
    }
    // The current file's bytes to standard output. With checksums it is decoded once
    // to check it and, when its CRC-32 holds, once more to write it, so that no byte
    // of a damaged file is written.
    vexo::payload_result to_stdout(walk_state *walk, int32_t *packed) {
        vexo::payload_reader *r = walk->reader;
        // Checked first where it can be read again: a set's disk that is done is not.
        if (walk->past_damage && disks(*walk) == 1) {
            vexo::payload_result checked = unpack(walk->null_fd, walk, packed);
            if (checked != vexo::result_ok) return checked;
            if (vexo::seek_file(r, r->files - 1) != vexo::result_ok || vexo::next_file(r) != vexo::result_ok)
                return vexo::input_shortfall(&r->in, vexo::result_read_failed);
        }
        return unpack(STDOUT_FILENO, walk, packed);
    }
    // The folders of dir_ that do not exist yet, deepest first.
    void note_missing_folders() {
        std::filesystem::path folder(dir_);
        if (!folder.has_filename()) folder = folder.parent_path();  // "out/"
        std::error_code ec;
        while (!folder.empty() && !std::filesystem::exists(folder, ec)) {
            created_.push_back(folder.string());
            if (!folder.has_parent_path() || folder.parent_path() == folder) break;
            folder = folder.parent_path();
        }
    }

    std::string dir_;
    struct stat installer_ {};  // the installer file's status
    bool overwrite_;
    std::string refusal_;  // why replace_check kept the current file's name, or ""
    std::set<std::string> wanted_, found_;  // in capitals
    std::vector<std::string> created_;      // by begin(), deepest first
    bool walked_ = false;
};

}  // namespace

const char *payload_result_words(vexo::payload_result result) {
    for (const result_words_entry &e : result_words_table)
        if (e.result == result) return e.words;
    return nullptr;
}

bool holds_payload(const std::string &path) {
    installer_file in;
    vexo::host::alias_file(installer_alias, path);
    return vexo::open_payload(installer_alias, &in.reader);
}

int run_list(const std::string &installer, bool json, const shown_names &shown) {
    if (json) {
        json_list_action list(shown.disks.empty() ? installer : shown.disks[0]);
        return walk(installer, list, shown);
    }
    list_action list;
    return walk(installer, list, shown);
}

int run_test(const std::string &installer, const shown_names &shown) {
    test_action test;
    return walk(installer, test, shown);
}

int run_extract(const std::string &installer, const std::string &dir, const std::vector<std::string> &names,
                bool overwrite, const shown_names &shown) {
    extract_action extract(dir, names, overwrite);
    int status = walk(installer, extract, shown);
    for (const std::string &name : extract.missing()) {
        fprintf(stderr, "mkinstall: %s: holds no file %s\n",
                printable_path(shown.disks.empty() ? installer : shown.disks[0]).c_str(), name.c_str());
        status = 1;
    }
    // A failed extraction leaves no empty folder of its own behind.
    if (status != 0) extract.remove_empty_folders();
    return status;
}

}  // namespace mkinstall
