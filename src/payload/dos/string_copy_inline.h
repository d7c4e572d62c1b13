// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// string_copy on DOS: one `rep movsb`, exactly `length` bytes (DS and ES both hold the
// data segment); byte by byte, it carries a last source byte that is to[0] as well.
#ifndef VEXO_PAYLOAD_DOS_STRING_COPY_INLINE_H
#define VEXO_PAYLOAD_DOS_STRING_COPY_INLINE_H

namespace vexo {

inline void string_copy(uint8_t *to, const uint8_t *from, size_t length) {
    uint32_t count = length;
    __asm__ volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
}

}  // namespace vexo

#endif
