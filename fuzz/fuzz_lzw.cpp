// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The LZW block decoder on any byte stream: the first two bytes ask for a block size
// (up to the transfer buffer's), the rest is the stream, read through the payload's
// input buffer from a DOS handle.
#include <stddef.h>
#include <stdint.h>

#include "payload/extract.h"
#include "payload/lzw_decode.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/test_hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    uint16_t count = (uint16_t)((data[0] | data[1] << 8) % (vexo::transfer_buffer_size + 1));
    vexo::host::clear_drives();
    if (!vexo::host::memory_file("IN", data + 2, size - 2)) return 0;
    int16_t handle = vexo::_open("IN", vexo::access_read);
    vexo::payload_input in;
    vexo::input_start(&in, handle, 0);
    // Blocks one after another, as the copy loop asks for them, until one fails.
    while (vexo::lzw_decode_block(&in, vexo::transfer_buffer, count) == count && count) {}
    vexo::_close(handle);
    return 0;
}
