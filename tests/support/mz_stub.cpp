// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The hand-built MZ program of the tests, written with the installer's own MZ names.
#include "support/mz_stub.h"

#include <stdint.h>

#include "payload/locator.h"
#include "platform/mz.h"

namespace vexo_test {

namespace {
void put(std::string *s, size_t at, uint16_t v) {
    uint8_t field[2];
    vexo::put_u16(field, v);
    s->replace(at, 2, (const char *)field, 2);
}
}  // namespace

std::string mz_relocations(int relocations) {
    std::string table(relocations * vexo::mz_relocation_size, '\0');
    for (int i = 0; i < relocations; ++i) {
        put(&table, i * vexo::mz_relocation_size, (uint16_t)(2 * i));
        put(&table, i * vexo::mz_relocation_size + 2, (uint16_t)(i + 1));
    }
    return table;
}

std::string mz_stub(int relocations, size_t code, size_t header_min) {
    size_t header = (vexo::mz_header_size + vexo::mz_relocation_size * relocations + 15) / 16 * 16;
    if (header < header_min) header = header_min;
    std::string s(header, '\0');
    s += std::string(code, '\x90');
    s[vexo::mz_signature] = 'M';
    s[vexo::mz_signature + 1] = 'Z';
    put(&s, vexo::mz_last_page_bytes, (uint16_t)(s.size() % vexo::mz_page_size));
    put(&s, vexo::mz_pages, (uint16_t)((s.size() + vexo::mz_page_size - 1) / vexo::mz_page_size));
    put(&s, vexo::mz_relocation_count, (uint16_t)relocations);
    put(&s, vexo::mz_header_paragraphs, (uint16_t)(header / 16));
    put(&s, vexo::mz_relocation_table, vexo::mz_header_size);
    std::string table = mz_relocations(relocations);
    s.replace(vexo::mz_header_size, table.size(), table);
    return s;
}

std::string own_stub(size_t code) {
    std::string s = mz_stub(0, code, 64);
    s.replace(vexo::program_mark_at, vexo::program_mark_size, (const char *)vexo::program_mark, vexo::program_mark_size);
    return s;
}

}  // namespace vexo_test
