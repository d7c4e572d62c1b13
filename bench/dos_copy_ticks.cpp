// COPYTIME.EXE FILE: times the copy loop's work on DOS, in BIOS timer ticks (18.2 a
// second), for an installer FILE: every file unpacked into the current directory
// without and then with its CRC-32, and the check of the header and records against
// the trailer. Run by bench/dos_crc.sh in DOSBox; prints one line of figures.
#include "payload/extract.h"
#include "payload/payload.h"
#include "payload/trailer.h"
#include "platform/dos.h"
#include "platform/dos/arch.h"
#include "platform/entry.h"

namespace vexo {

namespace {

uint16_t ticks() { return arch::far_read16(0x40, 0x6C); }

void say(const char *text) {
    uint16_t n = 0;
    while (text[n]) ++n;
    _write(1, text, n);
}

void say_number(uint32_t n) {
    char digits[12];
    int at = 11;
    digits[at] = 0;
    do digits[--at] = (char)('0' + n % 10); while ((n /= 10) != 0);
    say(digits + at);
}

// Unpacks every file of `path`, computing each CRC-32 when `with_crc`; the ticks taken.
uint16_t copy_all(const char *path, bool with_crc, uint32_t *bytes) {
    int16_t file;
    install_header header;
    if (!open_payload(path, &file, &header)) return 0xFFFF;
    uint16_t start = ticks();
    file_record r;
    uint32_t crc;
    *bytes = 0;
    while (read_file_record(file, &r) && r.size > 0) {
        int16_t out = _creat(r.name, attribute_archive);
        extract_result e = r.compressed ? copy_compressed(file, out, r.size, with_crc ? &crc : 0)
                                        : copy_stored(file, out, r.size, with_crc ? &crc : 0);
        _close(out);
        if (e != extract_done) return 0xFFFE;
        *bytes += (uint32_t)r.size;
    }
    uint16_t taken = (uint16_t)(ticks() - start);
    _close(file);
    return taken;
}

// The ticks of the check before the dialogue.
uint16_t check(const char *path) {
    int16_t file;
    install_header header;
    if (!open_payload(path, &file, &header)) return 0xFFFF;
    uint16_t start = ticks();
    payload_trailer t;
    uint32_t which;
    bool sound = find_trailer(file, tell(file) - install_header_size, &t) == trailer_sound &&
                 check_records(file, &t, &which) == records_sound;
    uint16_t taken = (uint16_t)(ticks() - start);
    _close(file);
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
