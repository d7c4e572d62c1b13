// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// DOS 8.3 names, default directories, and DOS dates and times.
#include "names.h"

#include <stdio.h>
#include <string.h>

#include "payload/payload.h"
#include "payload/record_name.h"
#include "platform/dos.h"
#include "platform/dos_names.h"

namespace mkinstall {

// The header's field holds the longest path DOS takes, so a default directory is
// refused here by DOS's own limit.
static_assert(vexo::default_dir_size == vexo::dos_path_max_length + 1, "the header holds DOS's longest path");

namespace {

// What is wrong with a name by DOS's 8.3 rule, in words; "" for dos_name_ok.
std::string name_fault_text(vexo::dos_name_fault fault) {
    switch (fault) {
    case vexo::dos_name_ok: return "";
    case vexo::dos_name_bad_base: return "its name before the extension must have 1 to 8 characters";
    case vexo::dos_name_bad_extension: return "its extension must have 1 to 3 characters";
    case vexo::dos_name_bad_character: return "its name holds a character that DOS file names cannot have";
    case vexo::dos_name_device: return "its name is that of a DOS device";
    }
    return "";
}

}  // namespace

std::string dos_name(const std::string &host_name, std::string *why) {
    // A NUL inside the host name would end the check early: no DOS name holds one.
    vexo::dos_name_fault fault = host_name.find('\0') != std::string::npos
                                     ? vexo::dos_name_bad_character
                                     : vexo::dos_name_check(host_name.c_str());
    if (fault != vexo::dos_name_ok) {
        *why = name_fault_text(fault);
        return "";
    }
    return ascii_upper(host_name);
}

std::string record_name_problem(const char *field) {
    if (vexo::record_name_valid(field)) return "";
    size_t length = strnlen(field, vexo::record_name_size);
    if (length == vexo::record_name_size) return "its name does not end within its 13 bytes";
    std::string why;
    if (dos_name(std::string(field, length), &why).empty()) return "its name is not a DOS 8.3 name: " + why;
    return "its name is not in upper case";
}

std::string ascii_upper(std::string text) {
    for (char &c : text) c = (char)vexo::toupper((unsigned char)c);
    return text;
}

std::string suggest_dos_name(const std::string &host_name) {
    size_t dot = host_name.rfind('.');
    if (dot == 0) dot = std::string::npos;  // ".profile": a name, not an extension
    auto clean = [](const std::string &part, size_t most) {
        std::string kept;
        for (char c : part)
            if (vexo::dos_name_character((unsigned char)c) && kept.size() < most)
                kept += (char)vexo::toupper((unsigned char)c);
        return kept;
    };
    std::string base = clean(host_name.substr(0, dot), 8);
    std::string ext = dot == std::string::npos ? "" : clean(host_name.substr(dot + 1), 3);
    if (base.empty()) return "";
    std::string name = base + (ext.empty() ? "" : "." + ext);
    if (!vexo::dos_name_is_device(name.c_str())) return name;
    base = base.size() < 8 ? base + "_" : base.substr(0, 7) + "_";
    return base + (ext.empty() ? "" : "." + ext);
}

namespace {

// What the installer's path rule refuses, in words; "" for dos_path_ok.
std::string path_fault_text(vexo::dos_path_fault fault, char c) {
    switch (fault) {
    case vexo::dos_path_ok: return "";
    case vexo::dos_path_too_long:
        return "it is longer than " + std::to_string(vexo::dos_path_max_length) + " characters";
    case vexo::dos_path_refused: return std::string("it holds the character ") + c;
    case vexo::dos_path_double_backslash: return "it holds two backslashes in a row";
    case vexo::dos_path_misplaced_colon: return "a colon may only follow the drive letter";
    case vexo::dos_path_long_component:
        return "one of its directory names is longer than " + std::to_string(vexo::dos_path_max_component) +
               " characters";
    case vexo::dos_path_too_deep:
        return "its directories take more than the " + std::to_string(vexo::dos_path_max_directory) +
               " characters DOS keeps of a current directory (drive and first backslash not counted)";
    }
    return "";
}

// The first directory name in `dir` that DOS does not take as it is written (no 8.3
// name, a device's name, "." or ".."), quoted, and why; "" when there is none. The
// installer's line editor refuses such a path as well.
std::string directory_name_problem(const std::string &dir) {
    size_t start = vexo::dos_path_has_drive(dir.c_str()) ? 2 : 0;
    while (start < dir.size()) {
        size_t end = dir.find('\\', start);
        if (end == std::string::npos) end = dir.size();
        std::string component = dir.substr(start, end - start), why;
        if (component == "." || component == "..") why = "it names the current or the parent directory";
        // An empty name is the root's backslash or a trailing one.
        if (!component.empty() && (!why.empty() || dos_name(component, &why).empty()))
            return "\"" + component + "\" is no directory name DOS takes (" + why + ")";
        start = end + 1;
    }
    return "";
}

}  // namespace

// The installer's path rule and its directories' names, plus what the header field
// and the line editor can hold (printable ASCII) and what a host user may get wrong
// (slashes, a drive that is no letter, which the installer would find only when it
// prepares the path).
std::string default_dir_problem(const std::string &dir) {
    for (char ch : dir) {
        unsigned char c = (unsigned char)ch;
        if (c < 32 || c > 126) return "it holds a character that is not printable ASCII";
        if (c == '/') return "it holds a slash; DOS paths use backslashes";
    }
    int at = 0;
    vexo::dos_path_fault fault = vexo::dos_path_check(dir.c_str(), &at);
    if (fault != vexo::dos_path_ok) return path_fault_text(fault, dir[at]);
    if (vexo::dos_path_has_drive(dir.c_str())) {
        int drive = vexo::dos_drive_number(dir[0]);
        if (drive < 0 || drive >= vexo::dos_drive_count) return "its drive is not a letter";
    }
    return directory_name_problem(dir);
}

std::string default_dir_room_problem(const std::string &dir, const std::string &deepest) {
    // The directories as DOS keeps them current: after "X:" and one backslash, without
    // a trailing one (a relative directory is measured alone).
    size_t start = vexo::dos_path_has_drive(dir.c_str()) ? 2 : 0;
    if (start < dir.size() && dir[start] == '\\') ++start;
    size_t end = dir.size() > start && dir.back() == '\\' ? dir.size() - 1 : dir.size();
    std::string directories = dir.substr(start, end - start);
    std::string whole = directories.empty() ? deepest : directories + "\\" + deepest;
    if (deepest.empty() || whole.size() <= (size_t)vexo::dos_path_max_directory) return "";
    return "leaves no room for the product's deepest folder " + printable(deepest.data(), deepest.size()) +
           ": together they take " + std::to_string(whole.size()) + " characters, more than the " +
           std::to_string(vexo::dos_path_max_directory) +
           " DOS keeps of a current directory (drive and first backslash not counted)";
}

dos_stamp dos_stamp_of(time_t when, bool utc, bool *clamped) {
    struct tm t;
    *clamped = false;
    if (!(utc ? gmtime_r(&when, &t) : localtime_r(&when, &t)) || t.tm_year < 80) {
        *clamped = true;
        return dos_stamp{0, (uint16_t)(1 << 5 | 1)};  // 1980-01-01 00:00:00
    }
    if (t.tm_year > 207) {
        *clamped = true;
        return dos_stamp{(uint16_t)(23 << 11 | 59 << 5 | 29), (uint16_t)(127 << 9 | 12 << 5 | 31)};
    }
    // A leap second (60) would overflow the two-second field: it counts as 59.
    int seconds = t.tm_sec > 59 ? 59 : t.tm_sec;
    dos_stamp s;
    s.time = (uint16_t)(t.tm_hour << 11 | t.tm_min << 5 | seconds / 2);
    s.date = (uint16_t)((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    return s;
}

bool parse_stamp(const std::string &text, dos_stamp *stamp, std::string *why) {
    unsigned year, month, day, hour = 0, minute = 0, second = 0;
    int used = 0;
    char separator = ' ';
    bool date_only = sscanf(text.c_str(), "%4u-%2u-%2u%n", &year, &month, &day, &used) == 3 && used == 10 &&
                     text.size() == 10;
    bool full = !date_only && sscanf(text.c_str(), "%4u-%2u-%2u%c%2u:%2u:%2u%n", &year, &month, &day, &separator,
                                     &hour, &minute, &second, &used) == 7 &&
                used == 19 && text.size() == 19 && (separator == ' ' || separator == 'T');
    if (!date_only && !full) {
        *why = "'" + text + "' is not a date and time written YYYY-MM-DD HH:MM:SS";
        return false;
    }
    static const unsigned days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    bool real = month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1] - (month == 2 && !leap) &&
                hour <= 23 && minute <= 59 && second <= 59;
    if (!real || year < 1980 || year > 2107) {
        *why = "'" + text + "' is " + (real ? "outside the DOS years 1980 to 2107" : "no real date and time");
        return false;
    }
    stamp->time = (uint16_t)(hour << 11 | minute << 5 | second / 2);
    stamp->date = (uint16_t)((year - 1980) << 9 | month << 5 | day);
    return true;
}

std::string stamp_problem(uint16_t time, uint16_t date) {
    unsigned month = (date >> 5) & 15u, day = date & 31u;
    unsigned hour = time >> 11, minute = (time >> 5) & 63u, seconds = (time & 31u) * 2;
    if (month < 1 || month > 12) return "its date has month " + std::to_string(month);
    if (day == 0) return "its date has day 0";
    if (hour > 23) return "its time has hour " + std::to_string(hour);
    if (minute > 59) return "its time has minute " + std::to_string(minute);
    if (seconds > 59) return "its time has second " + std::to_string(seconds);
    return "";
}

std::string format_stamp(uint16_t time, uint16_t date, char separator) {
    char text[32];
    snprintf(text, sizeof text, "%04u-%02u-%02u%c%02u:%02u:%02u", 1980u + (date >> 9), (date >> 5) & 15u,
             date & 31u, separator, time >> 11, (time >> 5) & 63u, (time & 31u) * 2);
    return text;
}

std::string printable(const char *bytes, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = (unsigned char)bytes[i];
        if (c >= 32 && c < 127) {
            text += (char)c;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

}  // namespace mkinstall
