// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// `mkinstall list`, `test` and `extract`: reading an installer file with the
// installer's own payload code, so that they see what the installer will see.
#ifndef MKINSTALL_INSPECT_H
#define MKINSTALL_INSPECT_H

#include <string>
#include <vector>

#include "payload/result.h"

namespace mkinstall {

// mkinstall's words for a payload result, or null for a result it has none for;
// "{record}" in them stands for the record concerned.
const char *payload_result_words(vexo::payload_result result);

// True when `path` holds an installer's payload, sound or damaged, as the installer's
// own reader finds it.
bool holds_payload(const std::string &path);

// How messages name the installer and a disk set's disks, where they were copied out
// of a set's floppy images: the images' names (disk 1's first); empty: the files' own.
struct shown_names {
    std::vector<std::string> disks;
};

// Each returns the exit status, with the report on stdout and problems on stderr.
// `list` as a table, or with `json` as one JSON object.
int run_list(const std::string &installer, bool json, const shown_names &shown = {});
int run_test(const std::string &installer, const shown_names &shown = {});
// `extract` of every file into `dir`, or of those in `names` (DOS names, in any case);
// a name the installer does not hold is reported and fails the extraction. With an
// empty `dir` the files' bytes go to standard output instead. A file that exists in
// `dir` is replaced only with `overwrite`.
int run_extract(const std::string &installer, const std::string &dir, const std::vector<std::string> &names,
                bool overwrite, const shown_names &shown = {});

}  // namespace mkinstall

#endif
