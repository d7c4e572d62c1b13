// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Deflate streams for the decoder's tests: zlib's raw deflate and inflate with the
// installer's 32 KB window, and a bit writer that packs streams by hand.
#ifndef VEXO_TESTS_SUPPORT_DEFLATE_STREAMS_H
#define VEXO_TESTS_SUPPORT_DEFLATE_STREAMS_H

#include <zlib.h>

#include <cstdint>
#include <string>

namespace vexo_test {

// zlib's raw deflate of `data` with a 32 KB window, the installer's.
inline std::string zlib_deflate(const std::string &data, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = (Bytef *)data.data();
    z.avail_in = (uInt)data.size();
    z.next_out = (Bytef *)&out[0];
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// What zlib's inflate makes of a raw stream (32 KB window): ok when it ends; the bytes
// it decoded and the stream bytes it took.
struct reference {
    bool ok;
    std::string out;
    size_t taken;
};

inline reference zlib_inflate(const std::string &stream, size_t most) {
    z_stream z{};
    inflateInit2(&z, -15);
    std::string out(most + 1, '\0');
    z.next_in = (Bytef *)stream.data();
    z.avail_in = (uInt)stream.size();
    z.next_out = (Bytef *)&out[0];
    z.avail_out = (uInt)out.size();
    int r = inflate(&z, Z_FINISH);
    reference ref{r == Z_STREAM_END, out.substr(0, z.total_out), z.total_in};
    inflateEnd(&z);
    return ref;
}

// A length's or a distance's symbol (257 to 285, 0 to 29) and its extra bits.
struct deflate_symbol {
    unsigned symbol, extra_bits, extra_value;
};

inline deflate_symbol length_symbol(unsigned length) {
    deflate_symbol found{257, 0, 0};
    for (unsigned i = 0; i < 29; ++i) {
        unsigned e = i < 8 || i == 28 ? 0 : (i >> 2) - 1;
        unsigned b = i < 8 ? 3 + i : i == 28 ? 258 : ((4 + (i & 3)) << e) + 3;
        if (b <= length && length < b + (1u << e)) found = {257 + i, e, length - b};
    }
    return found;
}

inline deflate_symbol distance_symbol(unsigned distance) {
    deflate_symbol found{0, 0, 0};
    for (unsigned i = 0; i < 30; ++i) {
        unsigned e = i < 4 ? 0 : (i >> 1) - 1;
        unsigned b = i < 4 ? i + 1 : ((2 + (i & 1)) << e) + 1;
        if (b <= distance && distance < b + (1u << e)) found = {i, e, distance - b};
    }
    return found;
}

// Packs bits lowest first, as deflate does; Huffman codes go in from their first bit.
struct bit_writer {
    std::string bytes;
    uint32_t bits = 0, count = 0;
    bit_writer &put(uint32_t value, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            bits |= ((value >> i) & 1u) << count;
            if (++count == 8) bytes += (char)(uint8_t)bits, bits = count = 0;
        }
        return *this;
    }
    bit_writer &code(uint32_t code, unsigned n) {
        for (unsigned i = n; i-- > 0;) put(code >> i, 1);
        return *this;
    }
    std::string done() {
        std::string b = bytes;
        if (count) b += (char)(uint8_t)bits;
        return b;
    }
    // A fixed block's literal/length symbol.
    bit_writer &fixed(unsigned s) {
        return s < 144 ? code(0x30 + s, 8) : s < 256 ? code(0x190 + s - 144, 9) : s < 280 ? code(s - 256, 7)
                                                                                         : code(0xC0 + s - 280, 8);
    }
    // A match of a fixed block: its length's symbol and extra bits, its distance's.
    bit_writer &match(unsigned length, unsigned distance) {
        deflate_symbol l = length_symbol(length), d = distance_symbol(distance);
        fixed(l.symbol).put(l.extra_value, l.extra_bits);
        return code(d.symbol, 5).put(d.extra_value, d.extra_bits);
    }
    // A stored block's head and bytes.
    bit_writer &stored(const std::string &data, bool final, bool lengths_agree = true) {
        put(final, 1).put(0, 2);
        if (count) put(0, 8 - count);
        uint16_t n = (uint16_t)data.size();
        put(n, 16).put(lengths_agree ? (uint16_t)~n : n, 16);
        bytes += data;
        return *this;
    }
};

}  // namespace vexo_test

#endif
