// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Products written as source trees for `mkinstall build`, for the tests that install
// them through vexo-setup and SETUP.EXE and for the damaged table: products with
// folders, and one for a set of floppies.
#ifndef VEXO_TESTS_TREE_PRODUCTS_H
#define VEXO_TESTS_TREE_PRODUCTS_H

#include <string>

namespace vexo_test {

// The product of three levels: 100 files of text and of noise (LZW-coded and stored
// under --method auto, some longer than a block), empty folders at each level, and a
// deepest folder path of 38 characters (tree_deepest_folder).
void write_tree_product(const std::string &dir);
inline const char tree_deepest_folder[] = "GRAPHICS.SET\\TEXTURES.HIR\\PALETTES.VGA";
// The destination beneath a drive's root (24 characters) that leaves exactly 63 for
// the current directory once the deepest folder is entered: "X:\" + this + "\" + it.
inline const char tree_destination[] = "GAMES\\ARCADE\\VEXO\\FOLDER";

// A small tree: README.TXT; DATA\ with LEVEL1.DAT, README.TXT and SUB\ (X.TXT, then
// L3\L4\L5\DEEP.TXT); the empty EMPTY\. Its records, in order: 0 README.TXT, 1 DATA,
// 2 LEVEL1.DAT, 3 README.TXT, 4 SUB, 5 X.TXT, 6 L3, 7 L4, 8 L5, 9 DEEP.TXT, 10 EMPTY.
void write_small_tree(const std::string &dir);

// The product for a set of 1.44 MB disks: about 3 MB in 34 files, mostly noise (stored)
// so that files cross the disks' boundaries: NOISE.BIG of 1.6 MB, bigger than a disk,
// 24 of 40 to 80 KB of noise and 9 of text.
void write_set_product(const std::string &dir);

// Every folder and file of `product` found beneath `installed`, by the same relative
// path, each file with the same bytes, and nothing else there (GoogleTest failures).
void expect_same_tree(const std::string &product, const std::string &installed);

}  // namespace vexo_test

#endif
