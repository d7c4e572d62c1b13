// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The product as `mkinstall build` takes it: the files and folders of the manifest and
// the SOURCEs, each placed in its folder beneath the destination, with the DOS names
// and dates they get and every problem found in them; and the order of their records.
#ifndef MKINSTALL_PRODUCT_H
#define MKINSTALL_PRODUCT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "build.h"
#include "methods.h"
#include "names.h"

namespace mkinstall {

// What a file or a folder shares: its DOS name, what it is made from, its folder and
// its date.
struct product_entry {
    std::string where;        // what a message about it names
    std::string wanted;       // what its DOS name is made from: a manifest's name, or the host name
    std::string name_where;   // what a message about its name names
    std::string hint_prefix;  // what a name suggested for it follows: a manifest path's folders as written
    bool named = false;       // named in a manifest
    std::string name;         // DOS name; "" when `wanted` is none
    std::string name_why;     // why not, then
    size_t folder = 0;        // the folder it lies in: an index of product::folders (0: the destination)
    std::string dos_path;     // beneath the destination, DATA\LEVEL1.DAT
    dos_stamp stamp{};
};

// One file to install.
struct product_file : product_entry {
    std::string path;  // host path
    int64_t size = 0;  // bytes when it was looked at
    coding method = coding::automatic;
};

// One folder beneath the destination; product::folders[0] stands for the destination.
struct product_folder : product_entry {
    int depth = 0;               // 1 right beneath the destination
    std::vector<size_t> files;    // its files (indexes of product::files), in the order met
    std::vector<size_t> folders;  // its folders (indexes of product::folders), in the order met
};

struct product {
    std::vector<product_folder> folders;  // the destination first; a folder behind the one it lies in
    std::vector<product_file> files;
};

// One record of the installer: a file's or a folder's.
struct product_record {
    bool is_folder;
    size_t index;  // of product::files or product::folders
};

// The files and folders of the manifest, then of the SOURCEs in order (a file as given,
// a folder's tree in name order), with what keeps them out of an installer added to
// *problems: a file that is no regular file or cannot be read, a symbolic link in a
// source (or given as one), the output file. Folders of one DOS name from several
// places are one folder.
product gather_product(const build_options &options, std::vector<std::string> *problems);

// Adds a problem for each name without a DOS name (with one to try where it can be
// made), each second file of a name in a folder and each file named as a folder beside
// it (as DOS compares names), and each folder whose path beneath the destination is
// longer than DOS keeps of a current directory.
void check_product(const product &p, std::vector<std::string> *problems);

// The longest path beneath the destination of the product's folders ("" for none),
// of those within DOS's limit.
std::string deepest_folder(const product &p);

// The records in the order the installer reads them: the files right beneath the
// destination, then each folder's record, its files and its folders, in the tree's
// pre-order.
std::vector<product_record> record_order(const product &p);

}  // namespace mkinstall

#endif
