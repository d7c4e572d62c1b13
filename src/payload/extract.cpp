// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Unpacking one file's data, stored, LZW or deflate, and installing a file.
//
// Each routine stops at the first sign of trouble and says what it was, so that a
// file is never reported as installed when its data did not arrive in full.
#include "payload/extract.h"

#include "payload/blocks_alongside.h"
#include "payload/crc32.h"
#include "payload/inflate.h"
#include "payload/lzw_decode.h"
#include "platform/dos.h"

namespace vexo {

uint8_t transfer_buffer[transfer_window_size];

namespace {

// The next piece: the whole buffer, or what remains when that is less.
uint16_t piece_size(int32_t remaining) {
    return remaining > transfer_buffer_size ? (uint16_t)transfer_buffer_size : (uint16_t)remaining;
}

}  // namespace

bool write_output(int16_t output, const uint8_t *from, uint16_t n, uint32_t *crc) {
    if (crc) *crc = crc32_add(*crc, from, n);
    // A piece at a time: a write's count comes back in 16 signed bits.
    for (uint16_t done = 0; done < n;) {
        uint16_t piece = n - done < (uint16_t)piece_max ? (uint16_t)(n - done) : (uint16_t)piece_max;
        if (_write(output, from + done, piece) != (int16_t)piece) return false;
        done = (uint16_t)(done + piece);
    }
    return true;
}

// Each write passes on what the input holds of the file, up to a piece: a file that
// begins in the middle of the buffer writes that part first.
payload_result copy_stored(payload_input *in, int16_t output, int32_t size, uint32_t *crc) {
    if (crc) *crc = 0;
    if (size < 0) return result_bad_size;  // no piece size bounds a negative size
    int32_t remaining = size;
    while (remaining > 0) {
        uint16_t n = input_fill(in, 1);
        // The installer file ended (or failed) before the file's data did.
        if (n == 0) return input_shortfall(in, result_data_short);
        uint16_t piece = piece_size(remaining);
        if (n > piece) n = piece;
        if (!write_output(output, input_buffer + in->next, n, crc)) return result_write_failed;
        in->next = (uint16_t)(in->next + n);
        if (break_pressed()) return result_interrupted;  // between two pieces
        remaining -= n;
    }
    return result_ok;
}

// One block per 16,384 bytes, the last with the rest; the decoder leaves the position
// on the byte after each block. A failed block is neither written nor counted.
payload_result copy_compressed(payload_input *in, int16_t output, int32_t size, uint32_t *crc) {
    if (crc) *crc = 0;
    if (size < 0) return result_bad_size;
    payload_result alongside;
    if (copy_compressed_alongside(in, output, size, crc, &alongside)) return alongside;
    int32_t remaining = size;
    while (remaining > 0) {
        if (break_pressed()) return result_interrupted;  // between two blocks
        uint16_t piece = piece_size(remaining);
        // A block decodes to exactly the bytes asked for, or fails.
        int32_t n = lzw_decode_block(in, transfer_buffer, piece);
        if (n < 0) return (payload_result)n;
        if (!write_output(output, transfer_buffer, piece, crc)) return result_write_failed;
        remaining -= piece;
    }
    return result_ok;
}

payload_result unpack_file(payload_reader *r, int16_t output) {
    // Without checksums nothing is computed: the CRC costs time on a slow machine.
    uint32_t *crc = r->has_crc ? &r->crc : 0;
    const file_record *f = &r->record;
    // Method 2 is deflate in the extended format only; elsewhere it is LZW, as any
    // method byte but 0.
    payload_result result = f->compressed == record_stored ? copy_stored(&r->in, output, f->size, crc)
                            : f->compressed == record_deflate && r->folders
                                ? copy_deflated(&r->in, output, f->size, crc)
                                : copy_compressed(&r->in, output, f->size, crc);
    if (result == result_ok && crc && r->crc != r->expected_crc) return result_bad_crc;
    return result;
}

payload_result install_folder(const payload_reader *r) {
    if (mkdir(r->path) == 0) return result_ok;
    int16_t found = _chmod(r->path, 0);
    return found != -1 && (found & attribute_directory) ? result_ok : result_create_failed;
}

payload_result install_file(payload_reader *r, const char *name) {
    int16_t output = _creat(name, attribute_archive);
    // A name that turned out to be a driver's device is damage, like a built-in one.
    if (output == creat_device) return result_device;
    if (output == -1) return result_create_failed;
    payload_result result = unpack_file(r, output);
    // A file whose data did not arrive keeps no date: it is closed as it stands.
    struct ftime stamp = r->record.stamp;
    if (result == result_ok && setftime(output, &stamp) != 0) result = result_date_failed;
    if (_close(output) != 0 && result == result_ok) result = result_close_failed;
    if (result != result_ok) unlink(name);
    return result;
}

}  // namespace vexo
