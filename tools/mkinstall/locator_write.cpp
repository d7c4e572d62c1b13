// The locator: the installer's length, its trailer's place and the program part's
// CRC-32, in bytes of the MZ header that no reader of the older format uses.
#include "locator_write.h"

#include <algorithm>

#include "payload/crc32.h"
#include "payload/locator.h"
#include "platform/mz.h"

namespace mkinstall {

namespace {

// Whether the header of `out` keeps the locator's bytes free.
bool has_place(const std::vector<uint8_t> &out, size_t payload_start) {
    if (payload_start < vexo::locator_end || out.size() < vexo::locator_end ||
        vexo::get_u16(out.data() + vexo::mz_header_paragraphs) * 16u < (uint32_t)vexo::locator_end)
        return false;
    const uint8_t *place = out.data() + vexo::locator_at;
    return std::all_of(place, place + vexo::locator_size, [](uint8_t b) { return b == 0; }) ||
           std::equal(vexo::locator_magic, vexo::locator_magic + vexo::locator_magic_size, place);
}

}  // namespace

bool put_locator(std::vector<uint8_t> *out, size_t payload_start, size_t trailer_start) {
    if (!has_place(*out, payload_start)) return false;
    const uint8_t *data = out->data();
    uint32_t program = vexo::crc32_add(0, data, vexo::locator_at);
    program = vexo::crc32_add(program, data + vexo::locator_end, (uint32_t)(payload_start - vexo::locator_end));
    uint8_t *l = out->data() + vexo::locator_at;
    std::copy(vexo::locator_magic, vexo::locator_magic + vexo::locator_magic_size, l);
    vexo::put_u32(l + vexo::locator_length, (uint32_t)out->size());
    vexo::put_u32(l + vexo::locator_trailer, (uint32_t)trailer_start);
    vexo::put_u32(l + vexo::locator_program_crc, program);
    vexo::put_u32(l + vexo::locator_crc, vexo::crc32_add(0, l, vexo::locator_crc));
    return true;
}

}  // namespace mkinstall
