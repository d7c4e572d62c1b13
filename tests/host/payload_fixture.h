// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Payload pieces for the payload and copy-loop tests: code streams packed by hand,
// a reference model of the stream's meaning, records, and files opened as handles.
#ifndef VEXO_TESTS_PAYLOAD_FIXTURE_H
#define VEXO_TESTS_PAYLOAD_FIXTURE_H

#include <fcntl.h>
#include <stdint.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "lzw_encode.h"
#include "payload/input.h"
#include "payload/crc32.h"
#include "payload/payload.h"
#include "payload/trailer.h"
#include "platform/little_endian.h"

namespace fixture {

// Width of the code at `place` (0-based) of a block: 9 bits for a segment's first
// 256 codes, 10 for the next 512, 11 for 1,024, 12 for the last 2,048 of 3,840.
inline unsigned code_width(size_t place) {
    size_t p = place % 3840;
    return p < 256 ? 9 : p < 768 ? 10 : p < 1792 ? 11 : 12;
}

// Packs a block's codes lowest bit first; the last byte's spare bits are zero.
inline std::string pack(const std::vector<uint16_t> &codes) {
    std::string out;
    uint32_t bits = 0;
    unsigned count = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        bits |= (uint32_t)codes[i] << count;
        count += code_width(i);
        for (; count >= 8; count -= 8, bits >>= 8) out += (char)(uint8_t)bits;
    }
    if (count) out += (char)(uint8_t)bits;
    return out;
}

// What a block's codes stand for, by the plain definition: each code after a
// segment's first adds the previous string plus the first byte of its own.
inline std::string meaning(const std::vector<uint16_t> &codes) {
    std::string out;
    std::vector<std::string> table;
    std::string previous;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i % 3840 == 0) {
            table.clear();
            for (int c = 0; c < 256; ++c) table.push_back(std::string(1, (char)c));
            previous.clear();
        }
        uint16_t code = codes[i];
        std::string s = code < table.size() ? table[code] : previous + previous[0];
        if (!previous.empty()) table.push_back(previous + s[0]);
        previous = s;
        out += s;
    }
    return out;
}

// A valid sequence of `n` codes whose meaning is at most `budget` bytes long (budget
// at least n): mostly single bytes, with defined codes and the code being defined.
inline std::vector<uint16_t> random_codes(size_t n, size_t budget, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> codes;
    std::vector<size_t> length;  // string length of each code of the current segment
    size_t used = 0, previous_length = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t p = i % 3840;
        if (p == 0) length.assign(256, 1);
        size_t next_free = 256 + (p ? p - 1 : 0);
        uint16_t code = (uint16_t)(rng() % 256);
        size_t room = budget - used - (n - i - 1);  // keep a byte for each code after this
        uint32_t pick = rng() % 8;
        if (p > 0 && pick == 0 && previous_length + 1 <= room) {
            code = (uint16_t)next_free;
        } else if (next_free > 256 && pick < 4) {
            uint16_t c = (uint16_t)(256 + rng() % (next_free - 256));
            if (length[c] <= room) code = c;
        }
        size_t len = code == next_free ? previous_length + 1 : length[code];
        if (p > 0) length.push_back(previous_length + 1);  // the entry this code defines
        codes.push_back(code);
        used += len;
        previous_length = len;
    }
    return codes;
}

// `codes` with the code at `place` undefined: one above the next free code, or the
// all-ones value of its width (never defined).
inline std::vector<uint16_t> with_undefined_code(std::vector<uint16_t> codes, size_t place, bool all_ones) {
    size_t in_segment = place % 3840;  // the next free code is 255 + in_segment
    codes[place] = (uint16_t)(all_ones ? (1u << code_width(place)) - 1 : 256 + in_segment);
    return codes;
}

// The builder's LZW stream of `data`.
inline std::string lzw(const std::string &data) {
    std::vector<uint8_t> out;
    mkinstall::lzw_encode((const uint8_t *)data.data(), data.size(), &out);
    return std::string(out.begin(), out.end());
}

inline std::string random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s) c = (char)(rng() & 0xFF);
    return s;
}

// Text-like bytes: words of a small vocabulary, so that strings repeat.
inline std::string text_bytes(size_t n, uint32_t seed) {
    static const char *const words[] = {"install ", "the ", "VEXO ", "directory ", "file\r\n", "sound ", "card "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) s += words[rng() % 7];
    s.resize(n);
    return s;
}

// Appends a little-endian field.
inline void put_u16(std::string *s, uint16_t v) {
    uint8_t field[2];
    vexo::put_u16(field, v);
    s->append((const char *)field, sizeof field);
}

inline void put_u32(std::string *s, uint32_t v) {
    uint8_t field[4];
    vexo::put_u32(field, v);
    s->append((const char *)field, sizeof field);
}

// A 22-byte file_record; `name` is padded with NULs to its 13 bytes (or cut there).
inline std::string record(int32_t size, const std::string &name, uint8_t compressed, uint16_t time = 0x6000,
                          uint16_t date = 0x5A21) {
    uint8_t r[vexo::file_record_size] = {};
    vexo::put_u32(r + vexo::file_record_data_size, (uint32_t)size);
    for (size_t i = 0; i < name.size() && i < vexo::record_name_size; ++i) r[vexo::file_record_name + i] = (uint8_t)name[i];
    r[vexo::file_record_compressed] = compressed;
    vexo::put_u16(r + vexo::file_record_time, time);
    vexo::put_u16(r + vexo::file_record_date, date);
    return std::string((const char *)r, sizeof r);
}

// A record and its data, stored or LZW-coded.
inline std::string stored_file(const std::string &name, const std::string &data) {
    return record((int32_t)data.size(), name, 0) + data;
}
inline std::string compressed_file(const std::string &name, const std::string &data) {
    return record((int32_t)data.size(), name, 1) + lzw(data);
}
inline std::string end_record() { return std::string(vexo::file_record_size, '\0'); }

// Opens a file for reading as an installer handle (host handles are descriptors).
inline int16_t open_handle(const std::string &path) { return (int16_t)::open(path.c_str(), O_RDONLY); }

// An input that reads `handle` from `offset` on.
inline vexo::payload_input input_at(int16_t handle, int32_t offset) {
    vexo::payload_input in;
    vexo::input_start(&in, handle, offset);
    return in;
}

// The integrity trailer of a whole installer file, by offset in the file: where it
// starts, and where its check lies. Fields edited there take effect once resealed.
struct trailer_place {
    size_t start, check;
};
inline trailer_place trailer_of(const std::string &installer) {
    size_t end = installer.size() - vexo::trailer_footer_size;
    return {installer.size() - vexo::get_u32((const uint8_t *)installer.data() + end), end - vexo::trailer_check_size};
}

// Puts a 32-bit field at `at` of `bytes`.
inline void set_u32(std::string *bytes, size_t at, uint32_t v) { vexo::put_u32((uint8_t *)&(*bytes)[at], v); }

// The bytes of an entry in the trailer that starts at `start`, by its version.
inline size_t entry_size_of(const std::string &installer, size_t start) {
    uint16_t version = vexo::get_u16((const uint8_t *)installer.data() + start + vexo::trailer_head_version);
    return version == vexo::trailer_version_records ? vexo::trailer_v1_entry_size : vexo::trailer_v2_entry_size;
}

// Makes the trailer's own check (and, given the payload's start, the copy or CRC-32 of
// the record its entry `index` points to) match the bytes again, so that a lying field
// gets past the CRCs to the checks behind them.
inline void reseal_trailer(std::string *installer, size_t payload_start = 0, int index = -1) {
    trailer_place t = trailer_of(*installer);
    const uint8_t *b = (const uint8_t *)installer->data();
    if (index >= 0) {
        size_t size = entry_size_of(*installer, t.start);
        size_t entry = t.start + vexo::trailer_head_size + (size_t)index * size;
        size_t record = payload_start + vexo::get_u32(b + entry + vexo::trailer_v2_record_offset);
        if (size == vexo::trailer_v1_entry_size)
            set_u32(installer, entry + vexo::trailer_v1_record_crc, vexo::crc32_add(0, b + record, vexo::file_record_size));
        else
            installer->replace(entry + vexo::trailer_v2_record, vexo::file_record_size, *installer, record,
                               vexo::file_record_size);
    }
    b = (const uint8_t *)installer->data();
    set_u32(installer, t.check, vexo::crc32_add(0, b + t.start, (uint32_t)(t.check - t.start)));
}

}  // namespace fixture

#endif
