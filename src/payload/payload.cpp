// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The payload's header and records read from their bytes.
#include "payload/payload.h"

namespace vexo {

bool parse_install_header(const uint8_t *raw, install_header *header) {
    header->magic_1 = get_u16(raw + install_header_magic_1);
    header->magic_2 = get_u16(raw + install_header_magic_2);
    header->required_space = (int32_t)get_u32(raw + install_header_required_space);
    for (int i = 0; i < default_dir_size; ++i) header->default_dir[i] = (char)raw[install_header_default_dir + i];
    header->default_dir[default_dir_size - 1] = 0;  // a field without its NUL stays bounded
    bool second = header->magic_2 == payload_magic_2 || header->magic_2 == payload_magic_2_folders;
    return second && header->magic_1 == payload_magic_1;
}

void parse_file_record(const uint8_t *raw, file_record *record) {
    record->size = (int32_t)get_u32(raw + file_record_data_size);
    for (int i = 0; i < record_name_size; ++i) record->name[i] = (char)raw[file_record_name + i];
    record->compressed = raw[file_record_compressed];
    record->stamp.ft_time = get_u16(raw + file_record_time);
    record->stamp.ft_date = get_u16(raw + file_record_date);
}

}  // namespace vexo
