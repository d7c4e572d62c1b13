// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Unpacking one file's data from the installer file, and installing a file: created,
// unpacked, dated and closed, or removed again when any of that fails.
//
// Stored data goes to the output straight from the input buffer; LZW blocks are
// decoded into the one transfer_buffer, deflate data into it as its window
// (inflate.h). Either way the data moves in pieces of at
// most 16,384 bytes and, on success, the input's position ends on the first byte
// after the file's data, where the next file_record begins.
#ifndef VEXO_PAYLOAD_EXTRACT_H
#define VEXO_PAYLOAD_EXTRACT_H

#include <stdint.h>

#include "payload/input.h"
#include "payload/lzw_format.h"
#include "payload/payload.h"
#include "payload/reader.h"
#include "payload/result.h"

namespace vexo {

// The transfer buffer: the pieces of stored data, LZW blocks and scratch space take
// its first transfer_buffer_size bytes; deflate data takes it whole as its window.
enum { transfer_buffer_size = piece_max, transfer_window_size = deflate_window };
static_assert((int)transfer_buffer_size >= (int)lzw_block_max, "a block decodes into the transfer buffer");
static_assert((int)transfer_window_size >= (int)transfer_buffer_size, "the window holds a piece");

// Every decoded byte passes through here on its way to the output file.
extern uint8_t transfer_buffer[transfer_window_size];

// Writes n bytes from `from` to `output` and adds them to *crc when it is given; false
// when the write failed or fell short.
bool write_output(int16_t output, const uint8_t *from, uint16_t n, uint32_t *crc);

// Copies `size` stored bytes from `in` to `output`. When `crc` is given, it gets the
// CRC-32 of the bytes written (also when the copy stops early).
payload_result copy_stored(payload_input *in, int16_t output, int32_t size, uint32_t *crc = 0);

// Decodes the LZW blocks of a file of `size` bytes from `in` to `output`; `crc` as
// for copy_stored.
payload_result copy_compressed(payload_input *in, int16_t output, int32_t size, uint32_t *crc = 0);

// Unpacks the data of the reader's current file, stored, LZW or deflate, to `output`;
// with checksums in use its CRC-32 (in r->crc) must be the recorded one, or the
// result is result_bad_crc (the position is then after the data all the same).
payload_result unpack_file(payload_reader *r, int16_t output);

// Installs the reader's current file under `name` in the current directory: creates
// it (replacing a file of that name), unpacks its data, sets its date and time and
// closes it; a file that was created but not installed in full is removed again.
// When it cannot be created (result_create_failed, result_device), nothing of its
// data has been read.
payload_result install_file(payload_reader *r, const char *name);

// Makes the folder of the reader's current record (result_folder), r->path beneath
// the current directory: a folder already there is used; anything else of that name,
// or a folder DOS cannot make, is result_create_failed.
payload_result install_folder(const payload_reader *r);

}  // namespace vexo

#endif
