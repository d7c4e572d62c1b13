// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The deflate decoder on any byte stream against zlib's inflate: the first three bytes
// give the file's size (up to 4 MB), the rest is the stream, read through the
// payload's input buffer from a DOS handle. Where the decoder takes the stream, zlib
// must make the same bytes of it and end where it ends; where zlib makes the file's
// bytes of it, the decoder must too: both windows are 32 KB.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "payload/inflate.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/test_hooks.h"
#include "support/deflate_streams.h"

namespace {

// The output file's bytes, as the decoder wrote them.
std::string read_output(int fd) {
    std::string out;
    char piece[65536];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd, piece, sizeof piece, at)) > 0; at += n) out.append(piece, (size_t)n);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    int32_t file_size = (int32_t)((data[0] | data[1] << 8 | data[2] << 16) % (4u << 20));
    const uint8_t *stream = data + 3;
    size_t stream_size = size - 3;
    vexo::host::clear_drives();
    if (!vexo::host::memory_file("IN", stream, stream_size)) return 0;
    int16_t in_handle = vexo::_open("IN", vexo::access_read);
    int output = memfd_create("out", 0);  // host handles are descriptors
    if (in_handle < 0 || output < 0) abort();
    vexo::payload_input in;
    vexo::input_start(&in, in_handle, 0);
    uint32_t crc = 0;
    vexo::payload_result r = vexo::copy_deflated(&in, (int16_t)output, file_size, &crc);
    int32_t end = vexo::input_position(&in);
    vexo::_close(in_handle);
    std::string out = read_output(output);
    close(output);
    if (r == vexo::result_no_memory || r == vexo::result_read_failed || r == vexo::result_write_failed) return 0;
    if (out.size() > (size_t)file_size) abort();  // never more than the file's size
    vexo_test::reference ref =
        vexo_test::zlib_inflate(std::string((const char *)stream, stream_size), (size_t)file_size);
    if (r == vexo::result_ok) {
        if (!ref.ok || ref.out != out || ref.taken != (size_t)end) abort();
        if (crc != (uint32_t)crc32(0, (const Bytef *)out.data(), (uInt)out.size())) abort();
    } else if (ref.ok && ref.out.size() == (size_t)file_size) {
        abort();
    }
    return 0;
}
