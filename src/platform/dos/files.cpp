// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// File services: one INT 21h function each, -1 on failure.
#include "platform/dos.h"
#include "platform/dos/internal.h"

namespace vexo {

namespace {

uint16_t offset_of(const void *p) { return (uint16_t)(uintptr_t)p; }

enum { canonical_size = 128 };  // what DOS writes for a canonical name, NUL included

// The canonical name of the program's own file, taken at start; "" when DOS gave none.
char own_name[canonical_size];

// 60h: the canonical name of `path` ("C:\DIR\NAME.EXT", SUBST and JOIN undone) into
// `name`, a buffer apart from `path`: DOS 3.30 to 5.0 build the name elsewhere and
// copy it at the end, later versions may write as they go. The file need not exist.
bool canonical_name(const char *path, char *name) {
    arch::regs r = {};
    r.ax = 0x6000;
    r.si = offset_of(path);
    r.di = offset_of(name);
    return dos::call(&r) != -1;
}

// Byte for byte: DOS gives both names in capitals and with backslashes. A device's
// name, which DOS 3.30 to 6.00 give as "C:/NUL", never equals a file's.
bool same_name(const char *a, const char *b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Whether `path` names the program's own file. A name DOS cannot make canonical is
// left to 3Ch, which refuses it for the same reason.
bool is_own_file(const char *path) {
    char name[canonical_size];
    return own_name[0] && canonical_name(path, name) && same_name(name, own_name);
}

}  // namespace

namespace dos {
void note_own_file(const char *path) {
    if (!path[0] || !canonical_name(path, own_name)) own_name[0] = 0;
}
}  // namespace dos

// 3Dh. The access values 1, 2, 4 are DOS's open modes 0, 1, 2.
int16_t _open(const char *path, int16_t access) {
    arch::regs r = {};
    r.ax = (uint16_t)(0x3D00 | ((access >> 1) & 3));
    r.dx = offset_of(path);
    return (int16_t)dos::call(&r);
}

// 3Fh: bytes read, 0 at the end of the file.
int16_t _read(int16_t handle, void *buffer, uint16_t count) {
    arch::regs r = {};
    r.ax = 0x3F00;
    r.bx = (uint16_t)handle;
    r.cx = count;
    r.dx = offset_of(buffer);
    return (int16_t)dos::call(&r);
}

// 40h: bytes written, fewer than asked when the disk is full.
int16_t _write(int16_t handle, const void *buffer, uint16_t count) {
    arch::regs r = {};
    r.ax = 0x4000;
    r.bx = (uint16_t)handle;
    r.cx = count;
    r.dx = offset_of(buffer);
    return (int16_t)dos::call(&r);
}

// 42h: the new position, from the start, the current position or the end.
int32_t lseek(int16_t handle, int32_t offset, int16_t origin) {
    arch::regs r = {};
    r.ax = (uint16_t)(0x4200 | (origin & 0xFF));
    r.bx = (uint16_t)handle;
    r.cx = (uint16_t)((uint32_t)offset >> 16);
    r.dx = (uint16_t)offset;
    if (dos::call(&r) == -1) return -1;
    return (int32_t)(((uint32_t)r.dx << 16) | r.ax);
}

// 42h, then 3Fh.
int16_t read_at(int16_t handle, int32_t at, void *buffer, uint16_t count) {
    return lseek(handle, at, seek_start) == at ? _read(handle, buffer, count) : (int16_t)-1;
}

// Whether the handle is a character device (bit 7 of its device word).
static bool is_device(int16_t handle) {
    uint16_t word;
    return dos::device_word(handle, &word) && (word & 0x80);
}

// 3Ch: creates the file or empties an existing one, open for reading and writing. The
// program's own file, under any name that leads to it, is refused before DOS could
// empty it. A name that DOS opened as a device (any driver's, not only the built-in
// ones) is closed again at once: the data is for a file.
int16_t _creat(const char *path, int16_t attribute) {
    if (is_own_file(path)) return -1;
    arch::regs r = {};
    r.ax = 0x3C00;
    r.cx = (uint16_t)attribute;
    r.dx = offset_of(path);
    int16_t handle = (int16_t)dos::call(&r);
    if (handle == -1 || !is_device(handle)) return handle;
    _close(handle);
    return creat_device;
}

// 5701h: the stamp DOS writes into the directory entry when the file is closed.
int16_t setftime(int16_t handle, struct ftime *stamp) {
    arch::regs r = {};
    r.ax = 0x5701;
    r.bx = (uint16_t)handle;
    r.cx = stamp->ft_time;
    r.dx = stamp->ft_date;
    return dos::call(&r) == -1 ? -1 : 0;
}

// 3Eh.
int16_t _close(int16_t handle) {
    arch::regs r = {};
    r.ax = 0x3E00;
    r.bx = (uint16_t)handle;
    return dos::call(&r) == -1 ? -1 : 0;
}

// 41h: removes a file; a read-only file or a directory cannot be removed.
int16_t unlink(const char *path) {
    arch::regs r = {};
    r.ax = 0x4100;
    r.dx = offset_of(path);
    return dos::call(&r) == -1 ? -1 : 0;
}

}  // namespace vexo
