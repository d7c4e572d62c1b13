// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Host file names made safe to print: UTF-8 kept, control bytes and invalid
// sequences escaped by the rule of the DOS names' `printable`.
#include "printable_path.h"

#include <stdint.h>

#include "names.h"

namespace mkinstall {

namespace {

// The length of the UTF-8 sequence of a printable character at `s` (at most `left`
// bytes), or 0 for a byte to escape: ASCII, a byte that starts no valid sequence
// (an overlong form, a surrogate, past U+10FFFF, a cut-off sequence), a C1 control,
// or a character that reorders the text around it.
size_t kept_sequence(const unsigned char *s, size_t left) {
    unsigned char lead = s[0];
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4                                 ? 4
                                                                                    : 0;
    if (length == 0 || length > left) return 0;
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        code = code << 6 | (s[i] & 0x3F);
    }
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    bool control = code <= 0x9F;  // C1: 0x80 to 0x9F
    bool reorders = (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
                    code == 0x200F || code == 0x061C;
    return valid && !control && !reorders ? length : 0;
}

}  // namespace

std::string printable_path(const std::string &path) {
    const unsigned char *s = (const unsigned char *)path.data();
    std::string text;
    for (size_t at = 0; at < path.size();) {
        size_t kept = s[at] < 0x80 ? 0 : kept_sequence(s + at, path.size() - at);
        if (kept) {
            text.append(path, at, kept);
            at += kept;
        } else {
            text += printable(path.data() + at, 1);  // ASCII as it is, else \xNN
            ++at;
        }
    }
    return text;
}

}  // namespace mkinstall
