// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The table of damaged installers that both targets are tried with: an installer of
// the sample product (or of a small tree with folders) cut, lengthened, flipped or
// with its trailer rewritten, or read with a failing read, and what a user must see
// of each. vexo-setup runs every row
// (tests/host/damaged_installers_test.cpp); SETUP.EXE in DOSBox the rows marked for it.
#ifndef VEXO_TESTS_DAMAGED_INSTALLERS_H
#define VEXO_TESTS_DAMAGED_INSTALLERS_H

#include <stddef.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vexo_test {

// Where the parts of a sound installer lie, from its bytes.
struct installer_layout {
    size_t payload = 0;           // the install header's first byte
    size_t trailer = 0;           // the trailer's first byte, right after the terminating record
    size_t check = 0;             // the trailer's own CRC-32
    std::vector<size_t> records;  // each file's (and folder's) record
};
installer_layout layout_of(const std::string &bytes);

// What the user sees.
enum class seen {
    damaged,     // "The installation file is damaged." before the welcome screen; nothing installed
    unreadable,  // "The installation file could not be read." before it; nothing installed
    installs,    // the whole dialogue, every file installed, status 0
    stopped,     // the dialogue, then "damaged" while copying: status 3, the files before it stay
};

struct damage_case {
    std::string name;
    std::function<void(std::string *bytes)> damage;  // nothing for a read error
    seen outcome;
    // Among the rows SETUP.EXE is tried with. Not those that damage the code it runs
    // (a cut or a flip inside the program): on DOS, as on any machine, that code then
    // does what it does, and only the installer's own reading can be tested.
    bool on_dos;
    std::string inject;  // a read error: strace's -e inject= for the installer file's syscalls
    size_t stops_at = 2;  // seen::stopped: the damaged file (0 for the first); those in front stay
    // The installer is built from the small tree (support/tree_products.h) with its
    // folders, not from the sample product.
    bool folders = false;

    damage_case(std::string n, std::function<void(std::string *)> d, seen o, bool dos = false, std::string i = "",
                size_t stops = 2)
        : name(std::move(n)), damage(std::move(d)), outcome(o), on_dos(dos), inject(std::move(i)), stops_at(stops) {}
};

// The table; the name of a row is fit for a test's name.
const std::vector<damage_case> &damage_cases();

// A row as GoogleTest names it in its output: by its name.
inline void PrintTo(const damage_case &c, std::ostream *os) { *os << c.name; }

}  // namespace vexo_test

#endif
