// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// LZWCHECK.EXE: the LZW decoder as SETUP.EXE has it (its runs of codes in the back
// end's assembly), run inside DOS so that the DOSBox tests can hold it against the
// host's. The test writes each block as Cn.LZW, n from 0: the count to decode as two
// bytes, then the stream. For each, LZWCHECK decodes one block from offset 2 into a
// buffer filled with A5h, writes the bytes decoded as On.BIN and a line
// "n result position guard" to standard output, the guard 1 when no byte behind the
// count changed. It stops at the first n without a file.
#include "payload/input.h"
#include "payload/lzw_decode.h"
#include "payload/lzw_table.h"
#include "platform/dos.h"
#include "platform/dos/internal.h"
#include "platform/entry.h"
#include "say.h"

namespace vexo {

// The heap every DOS program is linked to offer (VEXO_DOS_HEAP) is the decoder's table
// as one block of malloc's: its largest, and the figure must follow the code.
static_assert(VEXO_DOS_HEAP == sizeof(lzw_table_entry) * lzw_table_entries + dos::heap_block_header +
                                   dos::heap_stack_margin,
              "VEXO_DOS_HEAP (src/platform/dos/CMakeLists.txt) is not the decoder's table and malloc's cost");

namespace {

// Bytes behind the largest block that are watched for writes.
enum { guard = 64, fill = 0xA5 };
uint8_t out[lzw_block_max + guard];

// Decodes block n; false when there is none.
bool check_block(uint16_t n) {
    char name[16];
    name_of(name, 'C', n, ".LZW");
    int16_t in = _open(name, access_read);
    if (in == -1) return false;
    uint8_t head[2] = {0, 0};
    _read(in, head, 2);
    uint16_t count = (uint16_t)(head[0] | head[1] << 8);
    for (uint8_t &b : out) b = fill;
    payload_input input;
    input_start(&input, in, 2);
    int32_t result = lzw_decode_block(&input, out, count);
    int32_t position = input_position(&input);
    _close(in);
    bool intact = true;
    for (uint32_t i = count; i < sizeof out; ++i) intact = intact && out[i] == fill;
    if (result > 0) {
        name_of(name, 'O', n, ".BIN");
        int16_t decoded = _creat(name, attribute_archive);
        _write(decoded, out, (uint16_t)result);
        _close(decoded);
    }
    say_number(n);
    say(" ");
    say_number(result);
    say(" ");
    say_number(position);
    say(intact ? " 1\r\n" : " 0\r\n");
    return true;
}

}  // namespace

int main(int, char **) {
    for (uint16_t n = 0; check_block(n); ++n) {}
    return 0;
}

}  // namespace vexo
