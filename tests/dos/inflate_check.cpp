// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// INFCHECK.EXE: the deflate decoder as SETUP.EXE has it (its fast loop in the back
// end's assembly, the transfer buffer as its window, its tables in the heap), run
// inside DOS so that the DOSBox tests can hold it against zlib. The test writes each
// stream as Dn.DEF, n from 0: the decoded size as 4 bytes little-endian, then the raw
// deflate stream. For each, INFCHECK decodes the stream through the input buffer to
// On.BIN, as a file is installed, and writes a line "n result position crc" to
// standard output: the position just after the stream (from the file's start), the
// CRC-32 of the bytes written in hexadecimal. It stops at the first n without a file.
#include "payload/inflate.h"
#include "payload/input.h"
#include "platform/dos.h"
#include "platform/entry.h"
#include "say.h"

namespace vexo {

namespace {

// The 8 hexadecimal digits of `v`.
void say_hex(uint32_t v) {
    char digits[9];
    for (int i = 7; i >= 0; --i, v >>= 4) digits[i] = "0123456789ABCDEF"[v & 15];
    digits[8] = 0;
    say(digits);
}

// Decodes stream n; false when there is none.
bool check_stream(uint16_t n) {
    char name[16];
    name_of(name, 'D', n, ".DEF");
    int16_t in = _open(name, access_read);
    if (in == -1) return false;
    uint8_t head[4] = {0, 0, 0, 0};
    _read(in, head, 4);
    int32_t size = (int32_t)((uint32_t)head[0] | (uint32_t)head[1] << 8 | (uint32_t)head[2] << 16 |
                             (uint32_t)head[3] << 24);
    name_of(name, 'O', n, ".BIN");
    int16_t out = _creat(name, attribute_archive);
    payload_input input;
    input_start(&input, in, 4);
    uint32_t crc = 0;
    payload_result result = copy_deflated(&input, out, size, &crc);
    int32_t position = input_position(&input);
    _close(out);
    _close(in);
    say_number(n);
    say(" ");
    say_number(result);
    say(" ");
    say_number(position);
    say(" ");
    say_hex(crc);
    say("\r\n");
    return true;
}

}  // namespace

int main(int, char **) {
    for (uint16_t n = 0; check_stream(n); ++n) {}
    return 0;
}

}  // namespace vexo
