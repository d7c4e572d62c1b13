// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The progress line and the list of files done. The line is drawn by a thread of its
// own, four times a second, from counts the work adds to; the terminal side is only a
// carriage return and ECMA-48's erase to the end of the line, which every terminal
// emulator takes, so that no library is needed for it. The line is cut to the
// terminal's width: a line that wrapped could not be redrawn in place.
#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "names.h"

namespace mkinstall {

namespace {

using clock_type = std::chrono::steady_clock;

const auto redraw_every = std::chrono::milliseconds(250);
const char erase_line[] = "\r\033[K";

struct progress_state {
    std::mutex lock;
    std::condition_variable wake;
    telling how = telling::quiet;
    FILE *list = stdout;
    std::set<std::string> only;  // in capitals; empty: every file
    bool stopping = false, drawn = false;
    uint64_t files_total = 0, bytes_total = 0, files_done = 0, bytes_done = 0;
    int input = -1;
    clock_type::time_point start;
    std::thread drawer;
};

progress_state &state() {
    static progress_state s;
    return s;
}

// "1.5 MB", "730 KB", "12 bytes": a count of bytes, in units of 1,024.
std::string size_text(double bytes) {
    char text[32];
    if (bytes >= 1024.0 * 1024 * 1024)
        snprintf(text, sizeof text, "%.1f GB", bytes / (1024.0 * 1024 * 1024));
    else if (bytes >= 1024.0 * 1024)
        snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024));
    else if (bytes >= 1024)
        snprintf(text, sizeof text, "%.0f KB", bytes / 1024);
    else
        snprintf(text, sizeof text, "%.0f bytes", bytes);
    return text;
}

// "1:05" or "2:01:05".
std::string duration_text(double seconds) {
    long s = (long)(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// "3 of 12 files, 1.5 MB of 9.0 MB, 20.1 MB/s, 0:04 left", of the counts in `s`.
std::string progress_text(const progress_state &s, uint64_t bytes_done) {
    double seconds = std::chrono::duration<double>(clock_type::now() - s.start).count();
    double rate = seconds > 0 ? (double)bytes_done / seconds : 0;
    std::string text = std::to_string(s.files_done);
    if (s.files_total) text += " of " + std::to_string(s.files_total);
    text += s.files_total == 1 ? " file, " : " files, ";
    text += size_text((double)bytes_done) + " of " + size_text((double)s.bytes_total);
    text += ", " + size_text(rate) + "/s";
    if (rate > 0 && bytes_done <= s.bytes_total)
        text += ", " + duration_text((double)(s.bytes_total - bytes_done) / rate) + " left";
    return text;
}

// Draws the line in place, no wider than the terminal (locked).
void draw(progress_state &s) {
    uint64_t done = s.bytes_done;
    if (s.input >= 0) {
        off_t at = lseek(s.input, 0, SEEK_CUR);  // the reader moves it as it reads
        done = at > 0 ? (uint64_t)at : 0;
    }
    if (done > s.bytes_total) done = s.bytes_total;
    std::string text = progress_text(s, done);
    struct winsize size;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col)
        text.resize(size.ws_col - 1);
    text = "\r" + text + "\033[K";
    if (write(STDERR_FILENO, text.data(), text.size()) > 0) s.drawn = true;
}

// Takes the line off the terminal (locked).
void erase(progress_state &s) {
    if (s.drawn && write(STDERR_FILENO, erase_line, sizeof erase_line - 1) > 0) s.drawn = false;
}

// The drawing thread: a redraw every quarter of a second until the walk ends.
void keep_drawing() {
    progress_state &s = state();
    std::unique_lock<std::mutex> held(s.lock);
    while (!s.wake.wait_for(held, redraw_every, [&] { return s.stopping; })) draw(s);
    erase(s);
}

}  // namespace

void set_telling(telling how, FILE *list) {
    state().how = how;
    state().list = list;
}

// A path beneath the destination as names are matched: in capitals, "\\" for "/".
static std::string path_key(const std::string &path) {
    std::string key = ascii_upper(path);
    for (char &c : key)
        if (c == '/') c = '\\';
    return key;
}

void list_only(const std::vector<std::string> &names) {
    for (const std::string &name : names) state().only.insert(path_key(name));
}

bool telling_quietly() { return state().how == telling::quiet; }

progress_walk::progress_walk(uint64_t files, uint64_t bytes, int input) {
    progress_state &s = state();
    s.files_total = files;
    s.bytes_total = bytes;
    s.files_done = s.bytes_done = 0;
    s.input = input;
    s.start = clock_type::now();
    s.stopping = false;
    if (s.how != telling::quiet && isatty(STDERR_FILENO)) s.drawer = std::thread(keep_drawing);
}

void progress_walk::end() {
    progress_state &s = state();
    if (!s.drawer.joinable()) return;
    {
        std::lock_guard<std::mutex> held(s.lock);
        s.stopping = true;
    }
    s.wake.notify_one();
    s.drawer.join();
}

void progress_bytes(uint64_t bytes) {
    progress_state &s = state();
    std::lock_guard<std::mutex> held(s.lock);
    s.bytes_done += bytes;
}

void progress_file_done(const std::string &name) {
    progress_state &s = state();
    std::lock_guard<std::mutex> held(s.lock);
    ++s.files_done;
    if (s.how != telling::verbose || (!s.only.empty() && !s.only.count(path_key(name)))) return;
    erase(s);
    fprintf(s.list, "%s\n", name.c_str());
    fflush(s.list);
}

void progress_clear() {
    progress_state &s = state();
    std::lock_guard<std::mutex> held(s.lock);
    erase(s);
}

}  // namespace mkinstall
