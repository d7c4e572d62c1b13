// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// string_copy on the host: 16-byte pieces, both 8-byte words of a piece loaded before
// either is stored, so that a piece whose source runs into its own destination still
// carries the bytes of the string. A string whose last byte is to[0] (its first, just
// stored) gets that byte once more at its end; any other string lies wholly before
// `to`, and a byte stored on its own behind the pieces would make the loads of the
// strings that follow wait for it.
#ifndef VEXO_PAYLOAD_HOST_STRING_COPY_INLINE_H
#define VEXO_PAYLOAD_HOST_STRING_COPY_INLINE_H

namespace vexo {

// One 16-byte piece, both words loaded before either is stored.
inline void string_copy_piece(uint8_t *to, const uint8_t *from) {
    uint64_t low, high;
    __builtin_memcpy(&low, from, 8);
    __builtin_memcpy(&high, from + 8, 8);
    __builtin_memcpy(to, &low, 8);
    __builtin_memcpy(to + 8, &high, 8);
}

// A string that lies wholly before `to`: the first piece unconditionally, since
// nearly every string fits in it and a test before it would cost a branch for each.
inline void string_copy_before(uint8_t *to, const uint8_t *from, size_t length) {
    string_copy_piece(to, from);
    for (size_t done = 16; __builtin_expect(done < length, 0); done += 16) string_copy_piece(to + done, from + done);
}

inline void string_copy(uint8_t *to, const uint8_t *from, size_t length) {
    string_copy_before(to, from, length);
    if (__builtin_expect(from + length - 1 == to, 0)) to[length - 1] = to[0];
}

}  // namespace vexo

#endif
