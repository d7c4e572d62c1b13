// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// What build, test and extract say while they work: with -v a line for each file as
// it is done (as tar -v lists them), and, where standard error is a terminal, a
// progress line redrawn in place (files and bytes done of the total, the rate, the
// time left) and cleared at the end; with -q neither.
#ifndef MKINSTALL_PROGRESS_H
#define MKINSTALL_PROGRESS_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace mkinstall {

enum class telling { quiet, normal, verbose };

// How much the command says (quiet until set: list says none of it); with verbose the
// files are listed on `list`.
void set_telling(telling how, FILE *list);

// Only these files (paths beneath the destination, in any case, with \\ or /) are
// listed; all when `names` is empty.
void list_only(const std::vector<std::string> &names);

// Whether -q asks for nothing but errors: warnings are not said either.
bool telling_quietly();

// The progress of one walk over `files` files (0: not known) and `bytes` bytes, from
// its start to its end (the line is cleared then, also when the walk is left by an
// exception). With `input` not -1 the bytes done are its file position, else what
// progress_bytes adds up.
class progress_walk {
public:
    progress_walk(uint64_t files, uint64_t bytes, int input = -1);
    ~progress_walk() { end(); }
    // The walk is over: the line is cleared before its report.
    void end();
    progress_walk(const progress_walk &) = delete;
    progress_walk &operator=(const progress_walk &) = delete;
};

// `bytes` more are done.
void progress_bytes(uint64_t bytes);

// The file `name` is done: listed with -v, and counted.
void progress_file_done(const std::string &name);

// Takes the progress line off the terminal before a message is written to stderr;
// it is drawn again at its next redraw.
void progress_clear();

}  // namespace mkinstall

#endif
