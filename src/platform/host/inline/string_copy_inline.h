// string_copy on the host: 16-byte pieces, both 8-byte words of a piece loaded before
// either is stored, so that a piece whose source runs into its own destination still
// carries the bytes of the string; the string's last byte, which may be to[0], is
// copied by itself once they are stored.
#ifndef VEXO_PLATFORM_HOST_STRING_COPY_INLINE_H
#define VEXO_PLATFORM_HOST_STRING_COPY_INLINE_H

namespace vexo {

inline void string_copy(uint8_t *to, const uint8_t *from, size_t length) {
    uint16_t last = (uint16_t)(length - 1);
    for (uint16_t done = 0; done < last; done = (uint16_t)(done + 16)) {
        uint64_t low, high;
        __builtin_memcpy(&low, from + done, 8);
        __builtin_memcpy(&high, from + done + 8, 8);
        __builtin_memcpy(to + done, &low, 8);
        __builtin_memcpy(to + done + 8, &high, 8);
    }
    to[last] = from[last];
}

}  // namespace vexo

#endif
