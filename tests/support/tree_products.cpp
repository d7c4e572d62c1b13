// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
#include "support/tree_products.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "support/test_support.h"

namespace vexo_test {

namespace {

// `n` bytes of text lines (CRLF), the same for the same seed.
std::string text_of(size_t n, unsigned seed) {
    static const char *const words[] = {"level", "map", "sound", "the", "VEXO", "palette", "door", "key", "exit"};
    std::mt19937 r(seed);
    std::string s;
    while (s.size() < n) {
        s += words[r() % 9];
        s += r() % 8 ? " " : "\r\n";
    }
    s.resize(n);
    return s;
}

// `n` bytes of noise, which no coder shortens.
std::string noise_of(size_t n, unsigned seed) {
    std::mt19937 r(seed);
    std::string s(n, '\0');
    for (char &c : s) c = (char)(r() & 0xFF);
    return s;
}

// `count` files NAMEnnn.EXT in `folder`, text and noise in turn, of varied sizes.
void write_files(const std::string &folder, const std::string &stem, const char *ext, int count, unsigned seed) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[16];
        snprintf(name, sizeof name, "%s%03d.%s", stem.c_str(), i, ext);
        unsigned s = seed * 1000 + (unsigned)i;
        write_file(folder + "/" + name, i % 2 ? noise_of(40 + s * 517 % 2400, s) : text_of(60 + s * 373 % 3000, s));
    }
}

}  // namespace

void write_set_product(const std::string &dir) {
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 24; ++i) {
        char name[16];
        snprintf(name, sizeof name, "PART%02d.BIN", i);
        write_file(dir + "/" + name, noise_of(40000 + (size_t)i * 1733, 700 + (unsigned)i));
    }
    for (int i = 0; i < 9; ++i) {
        char name[16];
        snprintf(name, sizeof name, "TEXT%d.TXT", i);
        write_file(dir + "/" + name, text_of(20000 + (size_t)i * 5000, 800 + (unsigned)i));
    }
    write_file(dir + "/NOISE.BIG", noise_of(1600000, 900));
}

void write_tree_product(const std::string &dir) {
    std::filesystem::create_directories(dir);
    write_file(dir + "/README.TXT", text_of(1500, 1));
    write_file(dir + "/VEXO.EXE", noise_of(20000, 2));  // more than a 16 KB piece, stored
    write_file(dir + "/MANUAL.TXT", text_of(40000, 3));  // more than an LZW block
    write_files(dir + "/DATA", "LEVEL", "DAT", 24, 4);
    write_files(dir + "/DATA/MAPS", "MAP", "MAP", 20, 5);
    write_files(dir + "/DATA/MAPS/ZONE1", "ZONE", "DAT", 10, 6);
    write_files(dir + "/SOUND", "SFX", "VOC", 14, 7);
    write_files(dir + "/GRAPHICS.SET", "SPR", "SPR", 5, 8);
    write_files(dir + "/GRAPHICS.SET/TEXTURES.HIR", "TEX", "TEX", 10, 9);
    write_files(dir + "/GRAPHICS.SET/TEXTURES.HIR/PALETTES.VGA", "PAL", "PAL", 14, 10);
    for (const char *empty : {"SAVES", "DATA/TEMP", "GRAPHICS.SET/TEXTURES.HIR/EMPTY"})
        std::filesystem::create_directories(dir + "/" + empty);
}

void write_small_tree(const std::string &dir) {
    std::filesystem::create_directories(dir + "/DATA/SUB/L3/L4/L5");
    std::filesystem::create_directories(dir + "/EMPTY");
    write_file(dir + "/README.TXT", "the product\r\n");
    write_file(dir + "/DATA/LEVEL1.DAT", noise_of(3000, 11));
    write_file(dir + "/DATA/README.TXT", "the data\r\n");
    write_file(dir + "/DATA/SUB/X.TXT", text_of(2000, 12));
    write_file(dir + "/DATA/SUB/L3/L4/L5/DEEP.TXT", "deep\r\n");
}

void expect_same_tree(const std::string &product, const std::string &installed) {
    ASSERT_TRUE(std::filesystem::is_directory(installed)) << installed;
    std::set<std::string> paths = listing(product);
    EXPECT_EQ(listing(installed), paths);
    for (const std::string &path : paths) {
        std::string from = product + "/" + path, to = installed + "/" + path;
        if (std::filesystem::is_directory(from)) {
            EXPECT_TRUE(std::filesystem::is_directory(to)) << path;
        } else {
            EXPECT_TRUE(std::filesystem::is_regular_file(to) && read_file(to) == read_file(from)) << path;
        }
    }
}

}  // namespace vexo_test
