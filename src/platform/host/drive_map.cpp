// DOS drives over host directories: each mapped drive has a root folder and its own
// current directory. DOS paths take \ or / as separators, match existing names without
// regard to case, and never climb above their drive's root.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <strings.h>

#include <map>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/internal.h"

namespace vexo {
namespace host {

namespace {

struct drive_entry {
    bool mapped = false;
    std::string root;                    // canonical host folder of the drive's root
    std::vector<std::string> directory;  // current directory, component by component
};

drive_entry drives[26];
int current = -1;
std::map<std::string, std::string> aliases;  // upper-case DOS name -> host file

// The name in `folder` that equals `name` ignoring case, the exact one first;
// `name` itself when none exists (a new name is created as given).
std::string match_name(const std::string &folder, const std::string &name) {
    struct stat st;
    if (lstat((folder + "/" + name).c_str(), &st) == 0) return name;
    DIR *dir = opendir(folder.c_str());
    if (!dir) return name;
    std::string found = name;
    while (struct dirent *entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string join(const std::string &root, const std::vector<std::string> &parts, char sep) {
    std::string path = sep == '/' ? root : std::string();
    for (auto &part : parts) path += sep + part;
    if (sep != '/' && path.empty()) path = "\\";
    return path;
}

std::string upper(std::string s) {
    for (auto &c : s)
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
    return s;
}

}  // namespace

bool map_drive(char letter, const std::string &dir, std::string *error) {
    int d = (letter | 0x20) - 'a';
    if (d < 0 || d > 25) {
        *error = std::string("'") + letter + "' is no drive letter (A to Z)";
        return false;
    }
    char real[PATH_MAX];
    struct stat st;
    if (!realpath(dir.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = "'" + dir + "' is not a directory";
        return false;
    }
    drives[d].mapped = true;
    drives[d].root = real;
    drives[d].directory.clear();
    if (current < 0) current = d;
    return true;
}

void clear_drives() {
    for (auto &d : drives) d = drive_entry();
    current = -1;
    aliases.clear();
}

void set_current_drive(int drive) {
    if (drive >= 0 && drive < 26 && drives[drive].mapped) current = drive;
}

int current_drive() { return current; }
bool drive_mapped(int drive) { return drive >= 0 && drive < 26 && drives[drive].mapped; }
std::string drive_root(int drive) { return drive_mapped(drive) ? drives[drive].root : ""; }

bool resolve(const char *dos_path, resolved_path *out) {
    std::string path = dos_path ? dos_path : "";
    if (path.empty()) return false;
    int drive = current;
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') {
        drive = (path[0] | 0x20) - 'a';
        at = 2;
    }
    if (!drive_mapped(drive)) return false;
    std::vector<std::string> parts;
    if (at < path.size() && (path[at] == '\\' || path[at] == '/')) ++at;  // from the root
    else parts = drives[drive].directory;
    std::string root = drives[drive].root;
    while (at <= path.size()) {
        size_t end = path.find_first_of("\\/", at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {  // never above the drive's root
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(match_name(join(root, parts, '/'), part));
    }
    out->drive = drive;
    out->dos = join(root, parts, '\\');
    out->host = join(root, parts, '/');
    return true;
}

bool set_current_directory(int drive, const std::string &dos_dir) {
    if (!drive_mapped(drive)) return false;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < dos_dir.size()) {
        size_t end = dos_dir.find('\\', at);
        if (end == std::string::npos) end = dos_dir.size();
        if (end > at) parts.push_back(dos_dir.substr(at, end - at));
        at = end + 1;
    }
    drives[drive].directory = parts;
    return true;
}

std::string host_path(const char *dos_path) {
    resolved_path r;
    return resolve(dos_path, &r) ? r.host : "";
}

std::string dos_path_of(const std::string &host_file) {
    char real[PATH_MAX];
    if (!realpath(host_file.c_str(), real)) return "";
    std::string file = real;
    for (int d = 0; d < 26; ++d) {
        if (!drives[d].mapped) continue;
        std::string root = drives[d].root == "/" ? "" : drives[d].root;
        if (file.compare(0, root.size() + 1, root + "/") != 0) continue;
        std::string rest = file.substr(root.size());
        for (auto &c : rest)
            if (c == '/') c = '\\';
        return std::string(1, (char)('A' + d)) + ":" + rest;
    }
    return "";
}

void alias_file(const std::string &dos_name, const std::string &host_file) {
    aliases[upper(dos_name)] = host_file;
}

// The aliased host file for a DOS name, or "".
std::string aliased(const char *dos_name) {
    auto it = aliases.find(upper(dos_name ? dos_name : ""));
    return it == aliases.end() ? "" : it->second;
}

std::string current_dos_directory() {
    if (!drive_mapped(current)) return "";
    return std::string(1, (char)('A' + current)) + ":" + join("", drives[current].directory, '\\');
}

}  // namespace host
}  // namespace vexo
