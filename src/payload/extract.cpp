// Unpacking one file's data, stored or compressed, through the transfer_buffer.
//
// Each routine stops at the first sign of trouble and says what it was, so that a
// file is never reported as installed when its data did not arrive in full.
#include "payload/extract.h"

#include "payload/crc32.h"
#include "payload/lzw_decode.h"
#include "platform/dos.h"

namespace vexo {

uint8_t transfer_buffer[transfer_buffer_size];

namespace {

// The next piece: the whole buffer, or what remains when that is less.
uint16_t piece_size(int32_t remaining) {
    return remaining > transfer_buffer_size ? (uint16_t)transfer_buffer_size : (uint16_t)remaining;
}

// Writes n bytes of the transfer_buffer and adds them to *crc when it is given; false
// when the write failed or fell short.
bool write_piece(int16_t output, uint16_t n, uint32_t *crc) {
    if (crc) *crc = crc32_add(*crc, transfer_buffer, n);
    return _write(output, transfer_buffer, n) == (int16_t)n;
}

// What a failed block means for the file.
extract_result block_failure(lzw_failure failure) {
    switch (failure) {
    case lzw_no_room: return extract_no_memory;
    case lzw_damaged: return extract_bad_code;
    case lzw_overrun: return extract_overrun;
    case lzw_truncated: return extract_truncated;
    }
    return extract_bad_code;  // no other result is below 0
}

}  // namespace

// Each write passes on what the read before it delivered; the copy ends with a read
// of 0 bytes once the size is reached, so the input stands `size` bytes further on.
extract_result copy_stored(int16_t input, int16_t output, int32_t size, uint32_t *crc) {
    if (crc) *crc = 0;
    if (size < 0) return extract_bad_size;  // no piece size bounds a negative size
    int32_t remaining = size;
    int16_t n = _read(input, transfer_buffer, piece_size(remaining));
    while (n > 0 && remaining > 0) {
        if (!write_piece(output, (uint16_t)n, crc)) return extract_write_failed;
        if (break_pressed()) return extract_interrupted;  // between two pieces
        remaining -= n;
        n = _read(input, transfer_buffer, piece_size(remaining));
    }
    if (n < 0) return extract_read_failed;
    // The installer file ended before the file's data did.
    if (remaining > 0) return extract_data_short;
    return extract_done;
}

// One block per 16,384 bytes, the last with the rest; the decoder leaves the input
// on the byte after each block. A failed block is neither written nor counted.
extract_result copy_compressed(int16_t input, int16_t output, int32_t size, uint32_t *crc) {
    if (crc) *crc = 0;
    if (size < 0) return extract_bad_size;
    int32_t remaining = size;
    while (remaining > 0) {
        if (break_pressed()) return extract_interrupted;  // between two blocks
        uint16_t piece = piece_size(remaining);
        int32_t n = lzw_decode_block(input, transfer_buffer, piece);
        if (n < 0) return block_failure((lzw_failure)n);
        // A sound block decodes to exactly the bytes asked for.
        if (n != piece) return extract_bad_code;
        if (!write_piece(output, piece, crc)) return extract_write_failed;
        remaining -= piece;
    }
    return extract_done;
}

extract_result extract_file(int16_t input, int16_t output, const file_record *record, uint32_t *crc,
                            const uint32_t *expected) {
    extract_result r = record->compressed == 0 ? copy_stored(input, output, record->size, crc)
                                               : copy_compressed(input, output, record->size, crc);
    if (r == extract_done && crc && expected && *crc != *expected) return extract_bad_crc;
    return r;
}

}  // namespace vexo
