// Where the payload lies in the installer's own file, and its header and records.
//
// The payload starts right after the MZ relocation table: an install_header, then a
// file_record and the file's data for each file, then a record whose size is 0.
#ifndef VEXO_PAYLOAD_PAYLOAD_H
#define VEXO_PAYLOAD_PAYLOAD_H

#include <stdint.h>

#include "platform/dos.h"
#include "platform/little_endian.h"  // the byte order of the header and records

namespace vexo {

enum {
    payload_magic_1 = 0x1959,
    payload_magic_2 = 0x6431,
    install_header_size = 88,
    file_record_size = 22,
    default_dir_size = 80,  // NUL-terminated, at most 79 characters
    record_name_size = 13,  // NUL-terminated 8.3 name, at most 12 characters
};

// The 88-byte header that opens the payload (little-endian on file).
struct install_header {
    uint16_t magic_1;                    // 0x1959
    uint16_t magic_2;                    // 0x6431
    int32_t required_space;              // KB the installed product needs
    char default_dir[default_dir_size];  // destination offered to the user
};

// The 22-byte record ahead of each file's data (little-endian on file).
struct file_record {
    int32_t size;                  // bytes of the installed file; 0 ends the list
    char name[record_name_size];   // DOS file name, created in the current directory
    uint8_t compressed;            // 0: stored bytes; otherwise an LZW stream
    struct ftime stamp;            // DOS time and date, handed to setftime unchanged
};

// Opens `path` read-only, finds the payload and reads its header. Returns 1 with the
// file positioned after the header, or 0 when there is no payload. *handle is set
// either way (-1 when the open failed); the caller closes it.
int open_payload(const char *path, int16_t *handle, install_header *header);

// Reads the record at the current position. Returns 1 when all 22 bytes were read;
// 0 when the file ended first, and the record is then zeroed (size 0).
int read_file_record(int16_t handle, file_record *record);

// The record held in its 22 bytes as they lie in the file.
void parse_file_record(const uint8_t *raw, file_record *record);

}  // namespace vexo

#endif
