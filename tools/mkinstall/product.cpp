// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Gathering the product: the manifest's lines placed by their DOS paths, the SOURCEs'
// trees walked without following a link, each file looked at once, and the checks of
// the names and paths the installer will make.
#include "product.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "inspect.h"
#include "manifest.h"
#include "payload/payload.h"
#include "platform/dos_names.h"
#include "printable_path.h"

namespace fs = std::filesystem;

namespace mkinstall {

namespace {

using problem_list = std::vector<std::string>;

// A date from a modification time: clamped to SOURCE_DATE_EPOCH and in UTC when that
// is set, so that neither the time zone nor the checkout's time shows.
dos_stamp stamp_of_mtime(const std::string &where, time_t mtime, const build_options &options) {
    bool utc = options.epoch >= 0;
    time_t when = utc && (int64_t)mtime > options.epoch ? (time_t)options.epoch : mtime;
    bool clamped;
    dos_stamp stamp = dos_stamp_of(when, utc, &clamped);
    if (clamped)
        fprintf(stderr, "mkinstall: note: %s: its date lies outside 1980-2107; it gets %s\n", where.c_str(),
                format_stamp(stamp.time, stamp.date).c_str());
    return stamp;
}

// The DOS name of one name in a path; "" with *why set when it has none.
std::string entry_name(const std::string &wanted, std::string *why) {
    if (wanted == "." || wanted == "..") {
        *why = "it names the current or the parent directory";
        return "";
    }
    return dos_name(wanted, why);
}

// Why a link is never taken: a source is packed as it lies, not through links.
const char link_refused[] = "is a symbolic link; build follows no links (put the file or folder it names in its place)";

// Looks at the host file of `f`, adding what keeps it out of an installer to
// *problems; false when it is no regular file at all (then it has no name to check).
// A manifest's host file is named on purpose and may be a link; a file of a SOURCE
// may not.
bool look_at(product_file *f, const build_options &options, bool dated, problem_list *problems) {
    auto refuse = [&](const std::string &why) { problems->push_back(f->where + ": " + why); };
    struct stat st;
    if ((f->named ? stat(f->path.c_str(), &st) : lstat(f->path.c_str(), &st)) != 0) {
        refuse(std::string("cannot be read: ") + strerror(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode) || (S_ISDIR(st.st_mode) && f->named)) {
        refuse(S_ISLNK(st.st_mode) ? link_refused : "is a folder; a manifest line names one file");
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
    if (!dated) f->stamp = options.has_date ? options.date : stamp_of_mtime(f->where, st.st_mtime, options);
    f->name = entry_name(f->wanted, &f->name_why);
    return true;
}

// Gathers the product. The output, when it exists already, is no product file: given
// as a source or named in the manifest it is refused; found in a source tree it is
// left out when it holds an installer (one built into its product folder before), so
// that a rebuild in place does not pack the old installer, and refused otherwise: a
// product file is never replaced by the installer, under any name.
class gatherer {
public:
    gatherer(const build_options &options, problem_list *problems) : options_(options), problems_(problems) {
        p_.folders.emplace_back();
    }

    product run() {
        if (is_output(options_.manifest))
            problems_->push_back(printable_path(options_.manifest) + ": is the output file " + output());
        else if (!options_.manifest.empty())
            take_manifest();
        for (const std::string &source : options_.sources) take_source(source);
        return std::move(p_);
    }

private:
    bool is_output(const std::string &path) const { return is_output_file(path, options_.output); }
    std::string output() const { return printable_path(options_.output); }

    // Places `f` in folder `into` when it is a regular file, its problems noted.
    void take(product_file f, size_t into, bool dated) {
        if (is_output(f.path)) {
            problems_->push_back(f.where + ": is the output file " + output());
            return;
        }
        if (!look_at(&f, options_, dated, problems_)) return;
        f.folder = into;
        f.dos_path = path_in(into, f.name.empty() ? ascii_upper(f.wanted) : f.name);
        p_.folders[into].files.push_back(p_.files.size());
        p_.files.push_back(f);
    }

    // The DOS path of `name` in folder `into`.
    std::string path_in(size_t into, const std::string &name) const {
        return into == 0 ? name : p_.folders[into].dos_path + "\\" + name;
    }

    // The folder of d's name in folder `into`: one met before under the same DOS name
    // (or host name, where it has none), else `d`, made here. A folder of a source
    // tree gives its date to one that a manifest's paths implied.
    size_t folder_in(size_t into, product_folder d) {
        d.name = entry_name(d.wanted, &d.name_why);
        auto key = std::make_pair(into, d.name.empty() ? "\x01" + d.wanted : d.name);
        auto known = folder_index_.find(key);
        if (known != folder_index_.end()) {
            if (!d.named && implied_.erase(known->second)) p_.folders[known->second].stamp = d.stamp;
            return known->second;
        }
        d.folder = into;
        d.depth = p_.folders[into].depth + 1;
        d.dos_path = path_in(into, d.name.empty() ? ascii_upper(d.wanted) : d.name);
        size_t at = p_.folders.size();
        p_.folders[into].folders.push_back(at);
        p_.folders.push_back(d);
        folder_index_.emplace(key, at);
        if (d.named) implied_.insert(at);
        return at;
    }

    void take_manifest() {
        std::vector<manifest_entry> entries = read_manifest(options_.manifest, problems_);
        // Folders a manifest's paths imply get the date of a file without one: --date,
        // or the manifest's own modification time by the rule for files.
        struct stat st;
        implied_stamp_ = options_.has_date ? options_.date
                         : stat(options_.manifest.c_str(), &st) == 0
                             ? stamp_of_mtime(printable_path(options_.manifest), st.st_mtime, options_)
                             : dos_stamp{};
        for (const manifest_entry &e : entries) {
            product_file f;
            f.path = e.path;
            f.where = e.where + ": " + printable_path(e.path);
            f.name_where = e.where + ": \"" + printable(e.dos_name.data(), e.dos_name.size()) + "\"";
            f.named = true;
            f.method = e.has_method ? e.method : options_.method;
            f.stamp = e.stamp;
            size_t into;
            if (place_named(e, &f, &into)) take(f, into, e.has_stamp);
        }
    }

    // The folders of a manifest line's DOS path (DATA\LEVEL1.DAT), found or made, in
    // *into, and its last name in f->wanted; false, with the problem added, for a path
    // with a slash, a drive or an empty name.
    bool place_named(const manifest_entry &e, product_file *f, size_t *into) {
        const std::string &path = e.dos_name;
        const char *why = path.find('/') != std::string::npos ? "holds a slash; DOS paths use backslashes"
                          : vexo::dos_path_has_drive(path.c_str())
                              ? "names a drive; a manifest names paths beneath the destination"
                          : path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string::npos
                              ? "has an empty name (a backslash at its start or end, or two in a row); a path "
                                "beneath the destination is NAME\\NAME..."
                              : nullptr;
        if (why) {
            problems_->push_back(f->name_where + ": " + why);
            return false;
        }
        *into = 0;
        size_t start = 0;
        for (size_t end; (end = path.find('\\', start)) != std::string::npos; start = end + 1) {
            product_folder d;
            d.wanted = path.substr(start, end - start);
            d.where = d.name_where = e.where + ": \"" + printable(path.data(), end) + "\"";
            d.hint_prefix = path.substr(0, start);
            d.named = true;
            d.stamp = implied_stamp_;
            *into = folder_in(*into, d);
        }
        f->wanted = path.substr(start);
        f->hint_prefix = path.substr(0, start);
        return true;
    }

    // A SOURCE: a folder's tree beneath the destination, anything else as one file.
    void take_source(const std::string &source) {
        struct stat st;
        if (lstat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            walk(source, 0);
            return;
        }
        product_file f;
        f.method = options_.method;
        f.path = source;
        f.where = f.name_where = printable_path(source);
        f.wanted = fs::path(source).filename().string();
        take(f, 0, false);
    }

    // Puts the entries of the host folder `host` into folder `into`, in name order, and
    // the trees of its folders into theirs; a folder whose path is already too long
    // for DOS is not walked into (it is refused, and that bounds the walk).
    void walk(const std::string &host, size_t into) {
        std::error_code ec;
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(host, ec))
            names.push_back(entry.path().filename().string());
        if (ec) problems_->push_back(printable_path(host) + ": cannot be read: " + ec.message());
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            std::string path = (fs::path(host) / name).string();
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                product_folder d;
                d.wanted = name;
                d.where = d.name_where = printable_path(path);
                d.stamp = options_.has_date ? options_.date : stamp_of_mtime(d.where, st.st_mtime, options_);
                size_t at = folder_in(into, d);
                if (p_.folders[at].dos_path.size() <= (size_t)vexo::folder_path_max) walk(path, at);
                continue;
            }
            take_tree_file(path, name, into);
        }
    }

    // A file found in a source tree.
    void take_tree_file(const std::string &path, const std::string &name, size_t into) {
        product_file f;
        f.method = options_.method;
        f.path = path;
        f.where = f.name_where = printable_path(path);
        f.wanted = name;
        if (!is_output(path))
            take(f, into, false);
        else if (holds_payload(path))
            fprintf(stderr, "mkinstall: note: %s: is the output file; left out\n", f.where.c_str());
        else
            problems_->push_back(f.where + ": is the output file " + output() +
                                 ", and no installer: only an older installer in a source folder is rebuilt in place");
    }

    const build_options &options_;
    problem_list *problems_;
    product p_;
    std::map<std::pair<size_t, std::string>, size_t> folder_index_;
    std::set<size_t> implied_;  // folders only a manifest's paths made so far: dated by the manifest
    dos_stamp implied_stamp_{};
};

// `name` when no other entry of its folder has it, else one made unique with ~1,
// ~2...; "" when `name` is "" or no such name is free. The name returned is taken
// from then on.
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

// What to do about a name: the suggestion (behind the manifest path's folders), and
// for a host name, the manifest (which names files; a folder is renamed there by
// naming its files).
std::string name_hint(const product_entry &e, const std::string &suggestion, bool folder) {
    const char *manifest = folder ? "name its files in a manifest" : "name it in a manifest";
    if (suggestion.empty()) return e.named ? "" : std::string("; ") + manifest;
    return "; try " + e.hint_prefix + suggestion + (e.named ? "" : std::string(", or ") + manifest);
}

// The name problems of one folder's entries: its folders' names, then its files'.
void check_names_in(const product &p, const product_folder &folder, problem_list *problems) {
    std::set<std::string> taken;
    for (size_t i : folder.folders) taken.insert(p.folders[i].name);
    for (size_t i : folder.files) taken.insert(p.files[i].name);
    auto no_name = [&](const product_entry &e, bool is_folder) {
        std::string suggestion = free_name(suggest_dos_name(e.wanted), &taken);
        problems->push_back(e.name_where + ": not a DOS 8.3 name (" + e.name_why + ")" +
                            name_hint(e, suggestion, is_folder));
    };
    // The first entry of each name, and whether it is a folder (folders are one a name
    // already).
    std::map<std::string, std::pair<const product_entry *, bool>> first;
    for (size_t i : folder.folders) {
        const product_folder &d = p.folders[i];
        if (d.name.empty()) no_name(d, true);
        else first.emplace(d.name, std::make_pair(&d, true));
    }
    for (size_t i : folder.files) {
        const product_file &f = p.files[i];
        if (f.name.empty()) {
            no_name(f, false);
            continue;
        }
        auto [it, fresh] = first.emplace(f.name, std::make_pair(&f, false));
        if (fresh) continue;
        problems->push_back(it->second.first->name_where + " and " + f.name_where + ": " +
                            (it->second.second ? "a folder and a file both become " : "both become ") + f.dos_path +
                            name_hint(f, free_name(f.name, &taken), false));
    }
}

}  // namespace

product gather_product(const build_options &options, std::vector<std::string> *problems) {
    return gatherer(options, problems).run();
}

void check_product(const product &p, std::vector<std::string> *problems) {
    for (const product_folder &folder : p.folders) check_names_in(p, folder, problems);
    const size_t most = vexo::folder_path_max;
    for (size_t i = 1; i < p.folders.size(); ++i) {
        const product_folder &d = p.folders[i];
        if (d.dos_path.size() > most && p.folders[d.folder].dos_path.size() <= most)
            problems->push_back(d.where + ": its path beneath the destination, " +
                                printable(d.dos_path.data(), d.dos_path.size()) + ", has " +
                                std::to_string(d.dos_path.size()) + " characters, more than the " +
                                std::to_string(most) + " DOS keeps of a current directory");
    }
}

std::string deepest_folder(const product &p) {
    std::string deepest;
    for (const product_folder &d : p.folders)
        if (d.dos_path.size() > deepest.size() && d.dos_path.size() <= (size_t)vexo::folder_path_max)
            deepest = d.dos_path;
    return deepest;
}

namespace {

// The records of folder `at`'s files and of its folders' trees.
void add_records(const product &p, size_t at, std::vector<product_record> *order) {
    for (size_t i : p.folders[at].files) order->push_back({false, i});
    for (size_t i : p.folders[at].folders) {
        order->push_back({true, i});
        add_records(p, i, order);
    }
}

}  // namespace

std::vector<product_record> record_order(const product &p) {
    std::vector<product_record> order;
    add_records(p, 0, &order);
    return order;
}

}  // namespace mkinstall
