// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The one table of coding methods.
#include "methods.h"

#include "payload/payload.h"

namespace mkinstall {

namespace {

struct method_entry {
    coding method;
    const char *word;   // command line, manifests, list --json
    const char *shown;  // list's column ("" for automatic, which no file is coded with)
    const char *help;   // what --method's help adds to the word ("" for nothing)
};

const method_entry methods[] = {
    {coding::automatic, "auto", "", "the smallest of stored, LZW and deflate"},
    {coding::lzw, "lzw", "LZW", ""},
    {coding::store, "store", "stored", ""},
    {coding::deflate, "deflate", "deflate", "only in front of this installer's own program"},
};

const method_entry &entry_of(coding method) {
    for (const method_entry &m : methods)
        if (m.method == method) return m;
    return methods[0];
}

}  // namespace

bool method_named(const std::string &word, coding *method) {
    for (const method_entry &m : methods) {
        if (word != m.word) continue;
        *method = m.method;
        return true;
    }
    return false;
}

const char *method_word(coding method) { return entry_of(method).word; }

const char *method_shown(coding method) { return entry_of(method).shown; }

coding record_coding(uint8_t compressed, bool extended) {
    return compressed == vexo::record_stored                ? coding::store
           : extended && compressed == vexo::record_deflate ? coding::deflate
                                                            : coding::lzw;
}

std::string method_words(const char *separator, const char *last) {
    std::string words;
    const size_t count = sizeof methods / sizeof methods[0];
    for (size_t i = 0; i < count; ++i)
        words += (i == 0 ? "" : i + 1 == count ? last : separator) + std::string(methods[i].word);
    return words;
}

// The methods after "; ", each that needs words of its own on a line of its own.
std::string method_help() {
    std::string help;
    bool said = false;  // the method before had words
    for (const method_entry &m : methods) {
        if (!help.empty()) help += said || *m.help ? ";\n" : "; ";
        help += std::string(m.word) + (*m.help ? ": " + std::string(m.help) : "");
        said = *m.help;
    }
    return help;
}

}  // namespace mkinstall
