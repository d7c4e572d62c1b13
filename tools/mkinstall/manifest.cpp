// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Reading a build manifest: lines split into fields, quoted fields unquoted, the
// optional method and date told apart by their form.
#include "manifest.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "printable_path.h"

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

// Whether `text` is written as a date, with or without its time, whatever its
// numbers: the same text with the digits of a date that exists parses (the form is
// parse_stamp's alone).
bool in_date_form(const std::string &text) {
    const std::string real = "2000-01-01 00:00:00";
    std::string probe = text;
    for (size_t i = 0; i < probe.size() && i < real.size(); ++i)
        if (isdigit((unsigned char)probe[i]) && isdigit((unsigned char)real[i])) probe[i] = real[i];
    dos_stamp stamp;
    std::string why;
    return parse_stamp(probe, &stamp, &why);
}

// Takes the optional method and date after the name and the host file. A date in its
// form whose numbers are wrong gets --date's words for it.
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
            if (!in_date_form(text))
                *why = "'" + printable(text.data(), text.size()) + "' is neither a method (" +
                       method_words(", ", ", ") + ") nor a date (YYYY-MM-DD, optionally followed by HH:MM:SS)";
            return false;
        }
        entry->has_stamp = true;
    }
    if (at < fields.size()) {
        *why = "'" + printable(fields[at].data(), fields[at].size()) + "' is one field too many (DOS name, host file, method, date)";
        return false;
    }
    return true;
}

// The whole text of the manifest; false with *why set when it is not a regular file
// or cannot be read. It is opened without waiting, so that a FIFO with no writer
// cannot stall the build.
bool read_text(const std::string &path, std::string *text, std::string *why) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    int error = fd < 0 || fstat(fd, &st) != 0 ? errno : 0;
    if (!error && !S_ISREG(st.st_mode)) {
        *why = "is not a regular file";
        close(fd);
        return false;
    }
    char buffer[16384];
    ssize_t n = 0;
    while (!error && (n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n > 0) text->append(buffer, (size_t)n);
        else if (errno != EINTR) error = errno;
    }
    if (fd >= 0) close(fd);
    if (error) *why = std::string("cannot be read: ") + strerror(error);
    return !error;
}

// True when a field holds a NUL byte, which no name or host file can hold.
bool holds_nul(const std::vector<std::string> &fields) {
    for (const std::string &field : fields)
        if (field.find('\0') != std::string::npos) return true;
    return false;
}

}  // namespace

std::vector<manifest_entry> read_manifest(const std::string &path, std::vector<std::string> *problems) {
    std::vector<manifest_entry> entries;
    std::string text, line, why;
    if (!read_text(path, &text, &why)) {
        problems->push_back(printable_path(path) + ": " + why);
        return entries;
    }
    std::istringstream in(text);
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    bool any_line = false;  // with fields: a manifest of none lists no file
    for (int number = 1; std::getline(in, line); ++number) {
        manifest_entry entry;
        entry.where = printable_path(path) + ":" + std::to_string(number);
        std::vector<std::string> fields;
        if (!split_fields(line, &fields, &why)) {
            problems->push_back(entry.where + ": " + why);
            continue;
        }
        if (fields.empty()) continue;
        any_line = true;
        if (holds_nul(fields)) {
            problems->push_back(entry.where + ": a field holds a NUL byte, which no DOS name or host file can hold");
            continue;
        }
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
    if (!any_line)
        problems->push_back(printable_path(path) + ": lists no files; each line names a file: DOS name, host file");
    return entries;
}

int manifest_line_of(const std::string &message, const std::string &path) {
    const std::string prefix = printable_path(path) + ":";
    if (message.compare(0, prefix.size(), prefix) != 0) return 0;
    size_t at = prefix.size(), end = at;
    while (end < message.size() && isdigit((unsigned char)message[end])) ++end;
    if (end == at || end - at > 9 || end == message.size() || message[end] != ':') return 0;
    return atoi(message.c_str() + at);
}

}  // namespace mkinstall
