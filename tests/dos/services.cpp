// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// SERVICES.EXE: the DOS back end checked from inside DOS, for what the whole
// installations do not reach. The DOSBox tests run it as "SERVICES A  B" in a folder
// holding the read-only file RO.TXT and the text file TEXT.EXE, with KEYFEED typing
// the keys below. It writes one line per check, "ok NAME" or "FAIL NAME: what", and
// ends with the number of failed checks as its exit status.
#include "payload/crc32.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos/arch.h"
#include "platform/dos/internal.h"
#include "platform/dos/psp.h"
#include "platform/entry.h"
#include "say.h"

namespace vexo {

namespace {

int failures;

bool same(const char *a, const char *b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Notes one expectation of check `name`; only the first failure of a check is shown.
bool expect(bool ok, const char *name, const char *what) {
    if (!ok) {
        say("FAIL ");
        say(name);
        say(": ");
        say(what);
        say("\r\n");
        ++failures;
    }
    return ok;
}

#define EXPECT(name, condition) \
    if (!expect((condition), name, #condition)) return

void arguments(int argc, char **argv) {
    EXPECT("arguments", argc == 3);
    EXPECT("arguments", same(argv[0], "C:\\SERVICES.EXE"));
    EXPECT("arguments", same(argv[1], "A") && same(argv[2], "B") && argv[3] == 0);
    say("ok arguments\r\n");
}

// Blocks up to the stack's 512-byte margin, none overlapping; freed space is reused
// first fit, and once all is freed the whole heap is one block again.
void heap() {
    enum { piece = 1024, most = 64 };
    static char *blocks[most];
    int n = 0;
    while (n < most && (blocks[n] = (char *)malloc(piece)) != 0) ++n;
    EXPECT("heap", n > 20 && n < most);
    uint32_t end = (uint32_t)(uintptr_t)(blocks[n - 1] + piece), sp = arch::stack_pointer();
    EXPECT("heap", end + 512 <= sp);
    EXPECT("heap", end + 4 + piece + 512 > sp - 64);  // the next one was refused near the margin
    for (int i = 1; i < n; ++i) EXPECT("heap", blocks[i] >= blocks[i - 1] + piece);
    free(blocks[3]);
    EXPECT("heap", malloc(100) == blocks[3]);
    EXPECT("heap", malloc(0xFFF0) == 0);
    for (int i = 0; i < n; ++i) free(blocks[i]);  // blocks[3] is now the 100-byte one
    char *whole = (char *)malloc((size_t)n * piece);
    EXPECT("heap", whole == blocks[0]);
    free(whole);
    say("ok heap\r\n");
}

void files() {
    int16_t h = _creat("T.TMP", attribute_archive);
    EXPECT("files", h != -1);
    EXPECT("files", _write(h, "0123456789", 10) == 10);
    EXPECT("files", tell(h) == 10);
    EXPECT("files", lseek(h, 2, seek_start) == 2);
    char buf[8] = {0};
    EXPECT("files", _read(h, buf, 4) == 4 && same(buf, "2345"));
    EXPECT("files", tell(h) == 6);
    EXPECT("files", lseek(h, -3, seek_end) == 7);
    EXPECT("files", _read(h, buf, 8) == 3 && _read(h, buf, 8) == 0);
    struct ftime stamp = {0x6000, 0x5A21};
    EXPECT("files", setftime(h, &stamp) == 0);
    EXPECT("files", _close(h) == 0);
    EXPECT("files", _close(h) == -1);
    EXPECT("files", unlink("T.TMP") == 0 && _open("T.TMP", access_read) == -1 && unlink("T.TMP") == -1);
    EXPECT("files", _open("MISSING.TXT", access_read) == -1);
    // (DOSBox answers every 5701h call with success: setftime(-1) cannot be checked here.)
    EXPECT("files", _write(-1, buf, 1) == -1 && _read(-1, buf, 1) == -1 && lseek(-1, 0, 0) == -1);
    EXPECT("files", _creat("RO.TXT", attribute_archive) == -1);  // read-only
    // Devices: a built-in one, and the one DOSBox's memory manager installs (EMS is on).
    EXPECT("files", _creat("NUL", attribute_archive) == creat_device);
    EXPECT("files", _creat("EMMXXXX0", attribute_archive) == creat_device);
    h = _open("RO.TXT", access_read);
    EXPECT("files", h != -1 && _read(h, buf, 8) == 4 && _close(h) == 0);
    // The program's own file, by any name DOS takes for it, is never emptied.
    EXPECT("files", _creat("SERVICES.EXE", attribute_archive) == -1);
    EXPECT("files", _creat(".\\services.exe", attribute_archive) == -1);
    EXPECT("files", _creat("C:/SERVICES.EXE", attribute_archive) == -1);
    h = _open("SERVICES.EXE", access_read);
    EXPECT("files", h != -1 && lseek(h, 0, seek_end) > 4096 && _close(h) == 0);
    say("ok files\r\n");
}

void drives() {
    int16_t current = getdisk();
    EXPECT("drives", current == 2);                   // C
    EXPECT("drives", setdisk(16) >= 3);               // Q: none in DOSBox
    EXPECT("drives", getdisk() == current);
    struct dfree df;
    getdfree(17, &df);
    EXPECT("drives", df.df_sclus == 0xFFFF);
    getdfree(0, &df);
    EXPECT("drives", df.df_sclus != 0xFFFF && df.df_bsec == 512 && df.df_avail <= df.df_total);
    EXPECT("drives", mkdir("SUB") == 0 && mkdir("SUB") == -1);
    EXPECT("drives", chdir("SUB") == 0 && chdir("MISSING") == -1 && chdir("\\") == 0);
    say("ok drives\r\n");
}

// The keys KEYFEED types, in order: Home, grey Home (E0h as character), "a",
// Alt+224 (character E0h, scan code 0), then "x" typed ahead.
void keys() {
    EXPECT("keys", kbhit() == 0);
    EXPECT("keys", getch() == 0 && getch() == 71);
    EXPECT("keys", getch() == 0 && kbhit() != 0 && getch() == 71);
    EXPECT("keys", getch() == 'a');
    EXPECT("keys", getch() == 0xE0);
    EXPECT("keys", kbhit() != 0 && getch() == 'x');
    say("ok keys\r\n");
}

void launching() {
    EXPECT("execl", execl("MISSING.EXE", "MISSING.EXE", (const char *)0) == -1);
    EXPECT("execl", execl("TEXT.EXE", "TEXT.EXE", (const char *)0) == -1);
    say("ok execl\r\n");
}

// While the program runs, our handlers answer breaks and critical errors; once
// restored, INT 23h and INT 24h are again the handlers that DOS noted in our PSP when
// it started us (offsets 0Eh and 12h), the ones a child or the parent must find.
void handlers() {
    const struct {
        uint8_t vector;
        uint16_t psp_copy;
    } hooked[] = {{0x23, dos::psp_int23}, {0x24, dos::psp_int24}};
    for (const auto &h : hooked) EXPECT("handlers", arch::get_vector(h.vector).segment == arch::code_segment());
    dos::restore_handlers();
    for (const auto &h : hooked) {
        arch::vector v = arch::get_vector(h.vector);
        EXPECT("handlers", v.offset == arch::far_read16(dos::psp, h.psp_copy) &&
                               v.segment == arch::far_read16(dos::psp, h.psp_copy + 2));
        EXPECT("handlers", v.segment != arch::code_segment());
    }
    say("ok handlers\r\n");
}

// The CRC-32 as the installer computes it on DOS (16-byte blocks through the tables
// in assembly, payload/dos/crc32_slices.h): the check value, and every length from 0
// to 40 from each start within a block and a long run, against the same CRC one bit
// at a time.
uint32_t crc32_bitwise(const uint8_t *data, uint32_t count) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < count; ++i) {
        c ^= data[i];
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? crc32_polynomial ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

void crc32() {
    EXPECT("crc32", crc32_add(0, (const uint8_t *)"123456789", 9) == 0xCBF43926u);
    static uint8_t data[3000];
    uint32_t x = 1;
    for (uint8_t &b : data) b = (uint8_t)((x = x * 1103515245u + 12345u) >> 24);
    for (uint32_t start = 0; start < 16; ++start)
        for (uint32_t length = 0; length <= 40; ++length)
            EXPECT("crc32", crc32_add(0, data + start, length) == crc32_bitwise(data + start, length));
    uint32_t whole = crc32_add(0, data + 3, 2997);
    EXPECT("crc32", whole == crc32_bitwise(data + 3, 2997));
    EXPECT("crc32", crc32_add(crc32_add(0, data + 3, 1001), data + 1004, 1996) == whole);
    say("ok crc32\r\n");
}

}  // namespace

int main(int argc, char **argv) {
    arguments(argc, argv);
    heap();
    files();
    drives();
    keys();
    launching();
    handlers();
    crc32();
    return failures;
}

}  // namespace vexo
