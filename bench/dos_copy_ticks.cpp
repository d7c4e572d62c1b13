// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// COPYTIME.EXE FILE: times the copy loop's work on DOS, in BIOS timer ticks (18.2 a
// second), for an installer FILE: every file unpacked into the current directory
// without and then with its CRC-32, and the check of the header and records against
// the trailer. Run by bench/dos_crc.sh in DOSBox; prints one line of figures.
#include "payload/extract.h"
#include "payload/reader.h"
#include "platform/dos.h"
#include "platform/dos/arch.h"
#include "platform/entry.h"
#include "../tests/dos/say.h"

namespace vexo {

namespace {

uint16_t ticks() { return arch::far_read16(0x40, 0x6C); }

// Unpacks every file of `path`, computing each CRC-32 when `with_crc`; the ticks taken.
uint16_t copy_all(const char *path, bool with_crc, uint32_t *bytes) {
    payload_reader r;
    if (!open_payload(path, &r)) return 0xFFFF;
    uint16_t start = ticks();
    *bytes = 0;
    while (next_file(&r) == result_ok) {
        int16_t out = _creat(r.record.name, attribute_archive);
        uint32_t crc;
        payload_result e = r.record.compressed ? copy_compressed(&r.in, out, r.record.size, with_crc ? &crc : 0)
                                               : copy_stored(&r.in, out, r.record.size, with_crc ? &crc : 0);
        _close(out);
        if (e != result_ok) return 0xFFFE;
        *bytes += (uint32_t)r.record.size;
    }
    uint16_t taken = (uint16_t)(ticks() - start);
    close_payload(&r);
    return taken;
}

// The ticks of the check before the dialogue.
uint16_t check(const char *path) {
    payload_reader r;
    if (!open_payload(path, &r)) return 0xFFFF;
    uint16_t start = ticks();
    bool sound = check_payload(&r, transfer_buffer, transfer_buffer_size) == result_ok && r.checksums == checksums_in_use;
    uint16_t taken = (uint16_t)(ticks() - start);
    close_payload(&r);
    return sound ? taken : 0xFFFD;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) return 1;
    uint32_t bytes;
    uint16_t plain = copy_all(argv[1], false, &bytes);
    uint16_t checked = copy_all(argv[1], true, &bytes);
    say("bytes ");
    say_number(bytes);
    say(" ticks without CRC ");
    say_number(plain);
    say(" with CRC ");
    say_number(checked);
    say(" record check ");
    say_number(check(argv[1]));
    say("\r\n");
    return 0;
}

}  // namespace vexo
