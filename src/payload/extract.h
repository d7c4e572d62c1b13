// Unpacking one file's data from the installer file into an output file.
//
// Each routine moves the data in pieces of at most 16,384 bytes through the one
// transfer_buffer and, on success, leaves the installer file on the first byte after
// the file's data, where the next file_record begins.
#ifndef VEXO_PAYLOAD_EXTRACT_H
#define VEXO_PAYLOAD_EXTRACT_H

#include <stdint.h>

#include "payload/payload.h"

namespace vexo {

enum { transfer_buffer_size = 16384 };

// Every installed byte passes through here on its way to the output file.
extern uint8_t transfer_buffer[transfer_buffer_size];

// How unpacking one file ended.
enum extract_result {
    extract_done = 0,        // every byte of the file was written
    extract_no_memory,       // no room for the decoder's string table
    extract_write_failed,    // a write failed or was short (a full disk)
    extract_read_failed,     // the installer file could not be read
    extract_interrupted,     // the user pressed Ctrl-C or Ctrl-Break (break_pressed)
    // From here on the payload itself is damaged.
    extract_bad_size,        // the record's size is negative
    extract_data_short,      // the installer file ends inside the file's data
    extract_bad_code,        // the LZW stream holds a code that cannot occur
    extract_overrun,         // an LZW string runs past the block's size
    extract_truncated,       // the LZW stream ends inside a block
    extract_bad_crc,         // the content does not match its recorded CRC-32
};

// True for the results that mean the payload is damaged.
inline bool extract_damaged(extract_result r) { return r >= extract_bad_size; }

// Copies `size` stored bytes from `input` to `output`. When `crc` is given, it gets
// the CRC-32 of the bytes written (also when the copy stops early).
extract_result copy_stored(int16_t input, int16_t output, int32_t size, uint32_t *crc = 0);

// Decodes the LZW blocks of a file of `size` bytes from `input` to `output`; `crc`
// as for copy_stored.
extract_result copy_compressed(int16_t input, int16_t output, int32_t size, uint32_t *crc = 0);

// Unpacks the data of the file of `record`, stored or compressed, from `input` to
// `output`; `crc` as for copy_stored. When `expected` is given too, a content whose
// CRC-32 differs from it is extract_bad_crc.
extract_result extract_file(int16_t input, int16_t output, const file_record *record, uint32_t *crc,
                            const uint32_t *expected);

}  // namespace vexo

#endif
