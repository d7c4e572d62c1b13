// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The copy of a string within the LZW decoder's output by the host's run kernel and
// table: the one step that runs for every code, in the form the machine runs fastest.
// It is declared here once; payload/host/string_copy_inline.h defines it inline, since
// a call per code would cost as much as the copy. (DOS copies in its assembly kernel,
// and byte by byte on the decoder's fully checked path.)
#ifndef VEXO_PAYLOAD_STRING_COPY_H
#define VEXO_PAYLOAD_STRING_COPY_H

#include <stddef.h>
#include <stdint.h>

namespace vexo {

// Bytes beyond a string's end that string_copy may overwrite (the host moves 16-byte
// pieces); the caller keeps that much room behind the string.
enum { string_copy_slack = 16 };

// Copies `length` bytes (1 or more) from `from` to `to`, as a front-to-back copy byte
// by byte would. Every byte of the source lies before `to` but the last, which may be
// to[0] itself (a string that ends with its own first byte); what string_copy leaves
// beyond to + length is for the following strings to overwrite.
inline void string_copy(uint8_t *to, const uint8_t *from, size_t length);

}  // namespace vexo

#include "string_copy_inline.h"

#endif
