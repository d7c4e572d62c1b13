// The integrity trailer: head, an entry per file, its own CRC-32 and the footer.
#include "trailer_write.h"

#include "append.h"
#include "payload/crc32.h"
#include "payload/payload.h"
#include "payload/trailer.h"

namespace mkinstall {

namespace {

// The CRC-32 of `count` bytes of `out` from `at`.
uint32_t crc_at(const std::vector<uint8_t> &out, size_t at, size_t count) {
    return vexo::crc32_add(0, out.data() + at, (uint32_t)count);
}

}  // namespace

void put_trailer(std::vector<uint8_t> *out, size_t payload_start, const std::vector<trailer_file> &files) {
    size_t start = out->size();
    size_t end_record = start - vexo::file_record_size;
    out->insert(out->end(), vexo::trailer_magic, vexo::trailer_magic + vexo::trailer_magic_size);
    append_u16(out, vexo::trailer_version);
    append_u32(out, (uint32_t)files.size());
    append_u32(out, (uint32_t)(start - payload_start));
    append_u32(out, crc_at(*out, payload_start, vexo::install_header_size));
    append_u32(out, crc_at(*out, end_record, vexo::file_record_size));
    for (const trailer_file &f : files) {
        append_u32(out, f.record_offset);
        append_u32(out, crc_at(*out, payload_start + f.record_offset, vexo::file_record_size));
        append_u32(out, f.data_crc);
    }
    append_u32(out, crc_at(*out, start, out->size() - start));
    append_u32(out, (uint32_t)(out->size() + vexo::trailer_footer_size - start));
    out->insert(out->end(), vexo::trailer_magic, vexo::trailer_magic + vexo::trailer_magic_size);
}

}  // namespace mkinstall
