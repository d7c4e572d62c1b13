// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The payload's layout: where it lies in the installer's own file, and its header and
// records, each field by its offset (as trailer.h names the trailer's).
//
// The payload starts right after the MZ relocation table: an install_header, then a
// file_record and the file's data for each file, then a record whose size is 0.
//
// Folders. An installer that holds folders says so with its second magic (0x6432
// where the original format has 0x6431), so that a reader of that format finds no
// payload in it and installs nothing, rather than every file into one directory. In
// such an installer a record whose method byte is record_folder is a folder's: its
// name is the folder's own 8.3 name, its size field its depth (1 for a folder right
// beneath the destination, 2 for one inside that, ...), its date and time as a file's;
// no data follows it. The records come in the tree's pre-order: the files right
// beneath the destination first, then each folder's record followed by its own files
// and then its folders, so that a folder at depth d lies in the last folder met at
// depth d - 1 (the destination for 1), each file in the last folder met (the
// destination before any), and a folder is made before the first file in it. Only
// the trailer-checked form is read: such an installer needs its integrity trailer.
//
// Methods. A record's method byte says how its file's data is coded: 0 stored as it
// is; record_deflate, in an installer of the extended format (the second magic
// 0x6432), one raw deflate stream (RFC 1951) that ends with its final block exactly at
// the file's size, whose distances reach back 32,768 bytes at most and never before
// the file's start; any other value (of a file) LZW (lzw_format.h). The extended mark
// keeps a reader of the original format, which would take method 2 for LZW, from
// installing anything of it. A file's deflate data takes at most deflate_data_most of
// its size (what zlib makes of it, stored blocks at worst, stays well inside).
#ifndef VEXO_PAYLOAD_PAYLOAD_H
#define VEXO_PAYLOAD_PAYLOAD_H

#include <stdint.h>

#include "platform/dos.h"
#include "platform/little_endian.h"  // the byte order of the header and records

namespace vexo {

enum {
    payload_magic_1 = 0x1959,
    payload_magic_2 = 0x6431,
    payload_magic_2_folders = 0x6432,  // the extended format: folders or deflate data may be
    record_stored = 0,     // method bytes
    record_deflate = 2,    // in the extended format only
    record_folder = 0x80,  // the method byte of a folder's record, in the extended format
    deflate_window = 32768,  // bytes a deflate distance reaches back at most
    // A path beneath the destination: DOS's current directory holds 63 characters
    // after "X:\", and a file's name its 12 more behind a backslash.
    folder_path_max = 63,
    file_path_size = folder_path_max + 1 + 12 + 1,
    default_dir_size = 80,  // NUL-terminated, at most 79 characters
    record_name_size = 13,  // NUL-terminated 8.3 name, at most 12 characters
    // The install header's fields by offset.
    install_header_magic_1 = 0,
    install_header_magic_2 = 2,
    install_header_required_space = 4,  // 32 bits, signed: KB
    install_header_default_dir = 8,
    install_header_size = install_header_default_dir + default_dir_size,
    // A file record's fields by offset.
    file_record_data_size = 0,   // 32 bits, signed: the installed file's bytes
    file_record_name = 4,
    file_record_compressed = file_record_name + record_name_size,  // 8 bits
    file_record_time = 18,       // the DOS time word, then the date word
    file_record_date = 20,
    file_record_size = 22,
};

static_assert(install_header_size == 88, "the install header's 88 bytes");
static_assert(file_record_time == file_record_compressed + 1 && file_record_size == file_record_date + 2,
              "a record's fields follow each other");

// The 88-byte header that opens the payload.
struct install_header {
    uint16_t magic_1;                    // 0x1959
    uint16_t magic_2;                    // 0x6431
    int32_t required_space;              // KB the installed product needs
    char default_dir[default_dir_size];  // destination offered to the user
};

// The 22-byte record ahead of each file's data.
struct file_record {
    int32_t size;                  // bytes of the installed file; 0 ends the list
    char name[record_name_size];   // DOS file name, created in the current directory
    uint8_t compressed;            // the method byte: record_stored, record_deflate, LZW
    struct ftime stamp;            // DOS time and date, handed to setftime unchanged
};

// The header held in its 88 bytes as they lie in the file; true when both magics are
// right (the second, of either form, is tested first).
bool parse_install_header(const uint8_t *raw, install_header *header);

// Whether the header is of the extended format: the records may hold folders and
// deflate data.
inline bool header_has_folders(const install_header *header) { return header->magic_2 == payload_magic_2_folders; }

// The most bytes of deflate data a file of `size` bytes (0 to 2^31 - 1) can take.
inline uint32_t deflate_data_most(int32_t size) { return (uint32_t)size + (uint32_t)size / 8u + 16u; }

// The record held in its 22 bytes as they lie in the file.
void parse_file_record(const uint8_t *raw, file_record *record);

}  // namespace vexo

#endif
