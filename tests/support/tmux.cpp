// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Terminal tests through tmux, on a private server socket per session so that tests
// running side by side never meet.
#include "support/tmux.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/test_support.h"

namespace vexo_test {

namespace {
std::atomic<int> sessions{0};
const auto quote = shell_quote;

// Runs a shell command and returns its standard output.
std::string shell(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

void pause_briefly() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
}  // namespace

Tmux::Tmux(const std::string &command, int width, int height) {
    socket_ = "vexo-test-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
    char pattern[] = "/tmp/vexo-tmux-XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "/tmp";
    status_file_ = dir_ + "/status";
    std::string wrapped = command + "; echo $? > " + quote(status_file_) + "; sleep 600";
    // A UTF-8 locale inside and out, whatever the caller's: the pane shows the DOS glyphs.
    tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
         " -e TERM=xterm-256color -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 " +
         quote("exec sh -c " + quote(wrapped)));
}

Tmux::~Tmux() {
    kill_server();
    shell("rm -rf " + quote(dir_));
}

std::string Tmux::tmux(const std::string &args) const {
    return shell("LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " " + args + " 2>/dev/null");
}

void Tmux::kill_server() const { tmux("kill-server"); }

std::vector<std::string> Tmux::screen() const {
    std::vector<std::string> rows;
    std::istringstream in(tmux("capture-pane -p"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

std::string Tmux::text() const { return tmux("capture-pane -p"); }

std::vector<std::string> Tmux::styled_screen() const {
    std::vector<std::string> rows;
    std::istringstream in(tmux("capture-pane -p -e"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

bool Tmux::wait_for(const std::string &needle, double seconds) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (text().find(needle) != std::string::npos) return true;
        pause_briefly();
    }
    return false;
}

void Tmux::keys(const std::vector<std::string> &names) const {
    std::string args;
    for (auto &n : names) args += " " + quote(n);
    tmux("send-keys" + args);
}

void Tmux::type(const std::string &text) const { tmux("send-keys -l " + quote(text)); }

int Tmux::wait_exit(double seconds) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(status_file_);
        int status;
        if (in >> status) return status;
        pause_briefly();
    }
    return -1;
}

// The window's row, cut by characters.
std::string window_row(const Tmux &t, int row) {
    auto rows = t.screen();
    if ((int)rows.size() < 5 + row) return "";
    const std::string &line = rows[5 + row - 1];
    std::string cut;
    int column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (((unsigned char)line[i] & 0xC0) != 0x80) ++column;  // a character's first byte
        if (column >= 16 && column <= 65) cut += line[i];
    }
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return cut;
}

}  // namespace vexo_test
