// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The coding methods of mkinstall, once: their words on the command line, in
// manifests and in `list --json`, how `list` shows them, and --method's help.
#ifndef MKINSTALL_METHODS_H
#define MKINSTALL_METHODS_H

#include <stdint.h>

#include <string>

namespace mkinstall {

// How a file is put into the installer: the smallest of stored, LZW and deflate
// (automatic), always LZW, stored as it is, or always deflate.
enum class coding { automatic, lzw, store, deflate };

// The method a word names ("auto", "lzw", "store"); false when it names none.
bool method_named(const std::string &word, coding *method);

// The word of a method.
const char *method_word(coding method);

// How `list` shows what a file was coded with: "LZW" or "stored".
const char *method_shown(coding method);

// What a record's method byte says its data is: 0 stored, 2 deflate in an installer
// of the extended format, anything else LZW.
coding record_coding(uint8_t compressed, bool extended);

// Every method's word, separated by `separator` and the last two by `last`:
// method_words(", ", " or ") is "auto, lzw, store or deflate".
std::string method_words(const char *separator, const char *last);

// --method's help: each word, with what it does where that needs saying.
std::string method_help();

}  // namespace mkinstall

#endif
