// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The LZW block decoder on any byte stream: the first two bytes ask for a block size
// (up to the transfer buffer's), the rest is the stream, read through the payload's
// input buffer from a DOS handle. The same blocks are then taken by mkinstall's
// length-only pass, and each decoded again held in memory: both must agree with the
// decoder on every block's result, end and bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "payload/extract.h"
#include "payload/host/lzw_scan.h"
#include "payload/lzw_decode.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/test_hooks.h"

namespace {

// One block as the decoder gave it.
struct block {
    int32_t result, end;
    std::string bytes;
};

enum { blocks_max = 64 };

// The blocks, one after another as the copy loop asks for them, until one fails.
std::vector<block> decoded(uint16_t count) {
    std::vector<block> blocks;
    int16_t handle = vexo::_open("IN", vexo::access_read);
    vexo::payload_input in;
    vexo::input_start(&in, handle, 0);
    do {
        int32_t result = vexo::lzw_decode_block(&in, vexo::transfer_buffer, count);
        blocks.push_back({result, vexo::input_position(&in),
                          std::string((const char *)vexo::transfer_buffer, result > 0 ? (size_t)result : 0)});
    } while (blocks.back().result == count && count && blocks.size() < blocks_max);
    vexo::_close(handle);
    return blocks;
}

// The same blocks by the length-only pass, each decoded held.
void check_scan(uint16_t count, const std::vector<block> &blocks) {
    int16_t handle = vexo::_open("IN", vexo::access_read);
    vexo::payload_input in;
    vexo::input_start(&in, handle, 0);
    std::vector<uint8_t> coded(vexo::lzw_scan_room), table(vexo::lzw_table_bytes()), out(count + 1);
    for (const block &b : blocks) {
        int32_t length = vexo::lzw_scan_block(&in, count, coded.data());
        if (b.result < 0) {
            if (length != b.result) abort();
            break;
        }
        if (length < 0 || vexo::input_position(&in) != b.end) abort();
        uint16_t held = (uint16_t)length;
        if (vexo::lzw_decode_held(coded.data(), &held, out.data(), count, table.data()) != count || held != length ||
            memcmp(out.data(), b.bytes.data(), count) != 0)
            abort();
    }
    vexo::_close(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    uint16_t count = (uint16_t)((data[0] | data[1] << 8) % (vexo::transfer_buffer_size + 1));
    vexo::host::clear_drives();
    if (!vexo::host::memory_file("IN", data + 2, size - 2)) return 0;
    std::vector<block> blocks = decoded(count);
    if (blocks.front().result != vexo::result_no_memory && blocks.back().result != vexo::result_read_failed)
        check_scan(count, blocks);
    return 0;
}
