// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The MZ header fields that decide where DOS's load image ends and where its
// relocation table lies, and the layout that keeps the payload outside the image.
#include "stub.h"

#include <algorithm>

#include "payload/locator.h"
#include "platform/mz.h"

namespace mkinstall {

using namespace vexo;  // the MZ header's fields

bool stub_prefix(const std::vector<uint8_t> &stub, std::vector<uint8_t> *prefix, std::string *error) {
    const uint8_t *h = stub.data();
    if (stub.size() < mz_header_size || !mz_signature_ok(h)) {
        *error = "is not a DOS MZ program";
        return false;
    }
    uint32_t last = get_u16(h + mz_last_page_bytes), pages = get_u16(h + mz_pages);
    if (pages == 0 || last >= mz_page_size) {
        *error = "has an MZ header with an invalid size";
        return false;
    }
    // The image DOS loads ends here; whatever lies behind it in the stub (an old
    // payload, for instance) is left out.
    uint32_t image_end = pages * mz_page_size - (last ? mz_page_size - last : 0);
    uint32_t header_size = get_u16(h + mz_header_paragraphs) * 16u;
    if (header_size < mz_header_size || header_size > image_end || image_end > stub.size()) {
        *error = "is shorter than its MZ header says, or its header is malformed";
        return false;
    }
    uint32_t table = get_u16(h + mz_relocation_table);
    uint32_t table_end = mz_relocations_end(h);
    if (table_end > stub.size()) {
        *error = "has a relocation table that lies beyond its end";
        return false;
    }
    // The header holds the table's offset in 16 bits.
    if (image_end > 0xFFFF) {
        *error = "has a load image of more than 65,535 bytes: its relocation table cannot be moved behind it";
        return false;
    }
    prefix->assign(stub.begin(), stub.begin() + image_end);
    prefix->insert(prefix->end(), stub.begin() + table, stub.begin() + table_end);
    put_u16(prefix->data() + mz_relocation_table, (uint16_t)image_end);
    return true;
}

bool program_reads_deflate(const std::vector<uint8_t> &program) {
    const uint32_t mark_end = program_mark_at + program_mark_size;
    if (program.size() < mark_end || get_u16(program.data() + mz_header_paragraphs) * 16u < mark_end) return false;
    return std::equal(program_mark, program_mark + program_mark_size, program.begin() + program_mark_at);
}

}  // namespace mkinstall
