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
    uint8_t head[vexo::trailer_head_size];
    for (int i = 0; i < vexo::trailer_magic_size; ++i) head[i] = vexo::trailer_magic[i];
    vexo::put_u16(head + vexo::trailer_head_version, vexo::trailer_version);
    vexo::put_u32(head + vexo::trailer_head_count, (uint32_t)files.size());
    vexo::put_u32(head + vexo::trailer_head_payload_length, (uint32_t)(start - payload_start));
    vexo::put_u32(head + vexo::trailer_head_header_crc, crc_at(*out, payload_start, vexo::install_header_size));
    vexo::put_u32(head + vexo::trailer_head_end_crc, crc_at(*out, end_record, vexo::file_record_size));
    out->insert(out->end(), head, head + sizeof head);
    for (const trailer_file &f : files) {
        uint8_t entry[vexo::trailer_entry_size];
        vexo::put_u32(entry + vexo::trailer_entry_record_offset, f.record_offset);
        vexo::put_u32(entry + vexo::trailer_entry_record_crc,
                      crc_at(*out, payload_start + f.record_offset, vexo::file_record_size));
        vexo::put_u32(entry + vexo::trailer_entry_data_crc, f.data_crc);
        out->insert(out->end(), entry, entry + sizeof entry);
    }
    append_u32(out, crc_at(*out, start, out->size() - start));
    append_u32(out, (uint32_t)(out->size() + vexo::trailer_footer_size - start));
    out->insert(out->end(), vexo::trailer_magic, vexo::trailer_magic + vexo::trailer_magic_size);
}

}  // namespace mkinstall
