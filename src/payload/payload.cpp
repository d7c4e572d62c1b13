// Finding the payload behind the MZ relocation table and reading its header and records.
#include "payload/payload.h"

#include "platform/mz.h"

namespace vexo {

// Reads exactly `count` bytes; 1 on success, 0 on a short read or an error.
static int read_all(int16_t handle, uint8_t *buffer, uint16_t count) {
    return _read(handle, buffer, count) == (int16_t)count;
}

int open_payload(const char *path, int16_t *handle, install_header *header) {
    *handle = _open(path, access_read);
    if (*handle == -1) return 0;
    // Of the MZ header only the relocation table's place and size count: the payload
    // starts right after the table.
    uint8_t mz[mz_header_size];
    if (!read_all(*handle, mz, sizeof mz)) return 0;
    int32_t start = (int32_t)mz_relocations_end(mz);
    if (lseek(*handle, start, seek_start) != start) return 0;
    uint8_t raw[install_header_size];
    if (!read_all(*handle, raw, sizeof raw)) return 0;
    header->magic_1 = get_u16(raw);
    header->magic_2 = get_u16(raw + 2);
    header->required_space = (int32_t)get_u32(raw + 4);
    for (int i = 0; i < default_dir_size; ++i) header->default_dir[i] = (char)raw[8 + i];
    header->default_dir[default_dir_size - 1] = 0;  // a field without its NUL stays bounded
    return header->magic_2 == payload_magic_2 && header->magic_1 == payload_magic_1;
}

int read_file_record(int16_t handle, file_record *record) {
    uint8_t raw[file_record_size];
    int complete = read_all(handle, raw, sizeof raw);
    if (!complete)
        for (unsigned i = 0; i < sizeof raw; ++i) raw[i] = 0;
    parse_file_record(raw, record);
    return complete;
}

void parse_file_record(const uint8_t *raw, file_record *record) {
    record->size = (int32_t)get_u32(raw);
    for (int i = 0; i < record_name_size; ++i) record->name[i] = (char)raw[4 + i];
    record->compressed = raw[17];
    record->stamp.ft_time = get_u16(raw + 18);
    record->stamp.ft_date = get_u16(raw + 20);
}

}  // namespace vexo
