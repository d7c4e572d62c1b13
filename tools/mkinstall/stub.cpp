// The MZ header fields that decide where DOS's load image ends and where its
// relocation table lies, and the layout that keeps the payload outside the image.
#include "stub.h"

#include "payload/payload.h"

namespace mkinstall {

namespace {

enum {
    mz_last_page_bytes = 2,  // bytes used in the last 512-byte page; 0 means all
    mz_pages = 4,            // 512-byte pages of the file that DOS loads, header included
    mz_relocation_count = 6,
    mz_header_paragraphs = 8,
    mz_relocation_table = 24,
    mz_header_min = 28,
};

void put_u16(uint8_t *p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

}  // namespace

bool stub_prefix(const std::vector<uint8_t> &stub, std::vector<uint8_t> *prefix, std::string *error) {
    const uint8_t *h = stub.data();
    if (stub.size() < mz_header_min || !((h[0] == 'M' && h[1] == 'Z') || (h[0] == 'Z' && h[1] == 'M'))) {
        *error = "is not a DOS MZ program";
        return false;
    }
    uint32_t last = vexo::get_u16(h + mz_last_page_bytes), pages = vexo::get_u16(h + mz_pages);
    if (pages == 0 || last >= 512) {
        *error = "has an MZ header with an invalid size";
        return false;
    }
    // The image DOS loads ends here; whatever lies behind it in the stub (an old
    // payload, for instance) is left out.
    uint32_t image_end = pages * 512 - (last ? 512 - last : 0);
    uint32_t header_size = vexo::get_u16(h + mz_header_paragraphs) * 16u;
    if (header_size < mz_header_min || header_size > image_end || image_end > stub.size()) {
        *error = "is shorter than its MZ header says, or its header is malformed";
        return false;
    }
    uint32_t count = vexo::get_u16(h + mz_relocation_count);
    uint32_t table = vexo::get_u16(h + mz_relocation_table);
    if (table + count * 4 > stub.size()) {
        *error = "has a relocation table that lies beyond its end";
        return false;
    }
    // The header holds the table's offset in 16 bits.
    if (image_end > 0xFFFF) {
        *error = "has a load image of more than 65,535 bytes: its relocation table cannot be moved behind it";
        return false;
    }
    prefix->assign(stub.begin(), stub.begin() + image_end);
    prefix->insert(prefix->end(), stub.begin() + table, stub.begin() + table + count * 4);
    put_u16(prefix->data() + mz_relocation_table, (uint16_t)image_end);
    return true;
}

}  // namespace mkinstall
