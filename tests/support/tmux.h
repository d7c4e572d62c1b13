// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A program run in a detached tmux session of its own, for the terminal tests:
// typed into with send-keys and read back with capture-pane.
#ifndef VEXO_TESTS_TMUX_H
#define VEXO_TESTS_TMUX_H

#include <string>
#include <vector>

namespace vexo_test {

class Tmux {
public:
    // Starts `command` (run by the shell) in a width x height window with TERM set to
    // a colour terminal. When it ends, its exit status is written to a file, and the
    // pane stays for reading.
    Tmux(const std::string &command, int width = 80, int height = 25);
    ~Tmux();
    Tmux(const Tmux &) = delete;
    Tmux &operator=(const Tmux &) = delete;

    // The pane's text, row by row (no attributes).
    std::vector<std::string> screen() const;
    // The pane's text as one string, rows joined by newlines.
    std::string text() const;
    // The pane's rows with their colours and attributes as escape sequences
    // (capture-pane -e).
    std::vector<std::string> styled_screen() const;
    // Waits (bounded: `seconds`) until the pane shows `needle`; false on time-out.
    bool wait_for(const std::string &needle, double seconds = 10) const;
    // Sends keys as tmux names them ("Enter", "Escape", "Home", "a", ...).
    void keys(const std::vector<std::string> &names) const;
    // Sends literal text.
    void type(const std::string &text) const;
    // Waits (bounded) for the program to end; its exit status, or -1 on time-out.
    int wait_exit(double seconds = 10) const;
    // Ends the tmux server: the program's terminal goes away.
    void kill_server() const;

private:
    std::string socket_, status_file_, dir_;
    std::string tmux(const std::string &args) const;
};

// Row `row` (1 to 15) of the dialogue's window in an 80 x 25 pane: pane row 5 + row,
// columns 16 to 65, trailing blanks cut. The pane is UTF-8 (the shade outside the
// window takes three bytes a cell), so it is cut by characters.
std::string window_row(const Tmux &t, int row);

}  // namespace vexo_test

#endif
