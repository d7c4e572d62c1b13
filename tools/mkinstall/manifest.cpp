// Reading a build manifest: lines split into fields, quoted fields unquoted, the
// optional method and date told apart by their form.
#include "manifest.h"

#include <errno.h>
#include <string.h>

#include <filesystem>
#include <fstream>

namespace mkinstall {

namespace {

// The fields of one line, up to a comment; false with *why set on an open quote.
bool split_fields(const std::string &line, std::vector<std::string> *fields, std::string *why) {
    size_t at = 0;
    while (true) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        if (at == line.size() || line[at] == '#') return true;
        std::string field;
        if (line[at] != '"') {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') field += line[at++];
            fields->push_back(field);
            continue;
        }
        for (++at; at < line.size() && line[at] != '"'; ++at) {
            // \" and \\ stand for themselves; any other backslash is kept as it is.
            if (line[at] == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\')) ++at;
            field += line[at];
        }
        if (at == line.size()) {
            *why = "a quoted field has no closing quote";
            return false;
        }
        ++at;
        fields->push_back(field);
    }
}

// Takes the optional method and date after the name and the host file.
bool take_options(const std::vector<std::string> &fields, manifest_entry *entry, std::string *why) {
    size_t at = 2;
    if (at < fields.size() && method_named(fields[at], &entry->method)) {
        entry->has_method = true;
        ++at;
    }
    if (at < fields.size()) {
        // A date, with or without its time as the next field.
        std::string text = fields[at++];
        if (at < fields.size() && strchr(fields[at].c_str(), ':')) text += " " + fields[at++];
        if (!parse_stamp(text, &entry->stamp, why)) {
            *why = "'" + text + "' is neither a method (auto, lzw, store) nor a date (YYYY-MM-DD HH:MM:SS)";
            return false;
        }
        entry->has_stamp = true;
    }
    if (at < fields.size()) {
        *why = "'" + fields[at] + "' is one field too many (DOS name, host file, method, date)";
        return false;
    }
    return true;
}

}  // namespace

bool method_named(const std::string &word, coding *method) {
    if (word == "auto") *method = coding::automatic;
    else if (word == "lzw") *method = coding::lzw;
    else if (word == "store") *method = coding::store;
    else return false;
    return true;
}

std::vector<manifest_entry> read_manifest(const std::string &path, std::vector<std::string> *problems) {
    std::vector<manifest_entry> entries;
    std::ifstream in(path);
    if (!in) {
        problems->push_back(path + ": cannot be read: " + strerror(errno));
        return entries;
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::string line, why;
    for (int number = 1; std::getline(in, line); ++number) {
        manifest_entry entry;
        entry.where = path + ":" + std::to_string(number);
        std::vector<std::string> fields;
        if (!split_fields(line, &fields, &why)) {
            problems->push_back(entry.where + ": " + why);
            continue;
        }
        if (fields.empty()) continue;
        if (fields.size() < 2) {
            problems->push_back(entry.where + ": a line needs a DOS name and a host file");
            continue;
        }
        if (!take_options(fields, &entry, &why)) {
            problems->push_back(entry.where + ": " + why);
            continue;
        }
        entry.dos_name = fields[0];
        entry.path = (folder / fields[1]).string();  // an absolute host file stays as it is
        entries.push_back(entry);
    }
    if (in.bad()) problems->push_back(path + ": cannot be read: " + strerror(errno));
    return entries;
}

}  // namespace mkinstall
