// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// mkinstall's list (as a table and as JSON), test and extract on a whole installer
// file, its trailer mutated with its CRC-32s made anew (trailer_mutator.h). extract
// writes into the scratch drive's C:\DEST, among links planted to point outside:
// nothing may be created or written outside that folder.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "inspect.h"
#include "scratch.h"
#include "trailer_mutator.h"

namespace {

// Entries in the scratch folder and in the drive's root, beside C:\DEST: extract
// adds none.
size_t beside_dest() {
    size_t n = 0;
    for (const std::string &folder : {fuzz::scratch_folders().top, fuzz::scratch_folders().drive})
        for (auto it = fuzz::fs::directory_iterator(folder); it != fuzz::fs::end(it); ++it) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::scratch &s = fuzz::scratch_folders();
    std::string input = s.top + "/input.exe";
    FILE *f = fopen(input.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
    fuzz::fresh_drive();
    size_t before = fuzz::outside_entries(), beside = beside_dest();
    mkinstall::run_list(input, false);
    mkinstall::run_list(input, true);
    mkinstall::run_test(input);
    mkinstall::run_extract(input, s.drive + "/DEST", {}, true);  // over the planted names too
    fflush(stdout);
    fuzz::check_outside(before);
    if (beside_dest() != beside) abort();
    return 0;
}
