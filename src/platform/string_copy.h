// The copy of a string within the LZW decoder's output: the one step that runs for
// every code, so each back end gives it in the form its machine runs fastest. It is
// declared here once; the target's own string_copy_inline.h (found through the
// target's include path, platform/dos/inline or platform/host/inline) defines it
// inline, since a call per code would cost as much as the copy.
#ifndef VEXO_PLATFORM_STRING_COPY_H
#define VEXO_PLATFORM_STRING_COPY_H

#include <stdint.h>

namespace vexo {

// Bytes beyond a string's end that string_copy may overwrite (the host moves 16-byte
// pieces); the caller keeps that much room behind the string.
enum { string_copy_slack = 16 };

// Copies `length` bytes from `from` to `to`, front to back. Every byte of the source
// lies before `to` (or in another buffer), so it is complete before the copy starts;
// what string_copy leaves beyond to + length is for the following strings to overwrite.
inline void string_copy(uint8_t *to, const uint8_t *from, uint16_t length);

}  // namespace vexo

#include "string_copy_inline.h"

#endif
