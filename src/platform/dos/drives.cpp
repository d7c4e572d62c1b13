// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Drive and directory services: one INT 21h function each.
#include "platform/dos.h"
#include "platform/dos/internal.h"

namespace vexo {

// 19h: the current drive, 0 for A.
int16_t getdisk(void) {
    arch::regs r = {};
    r.ax = 0x1900;
    dos::call(&r);
    return r.ax & 0xFF;
}

// 0Eh: DOS reports no failure (a missing drive is simply not selected); the result
// is the number of drive letters.
int16_t setdisk(int16_t drive) {
    arch::regs r = {};
    r.ax = 0x0E00;
    r.dx = (uint16_t)(drive & 0xFF);
    dos::call(&r);
    return r.ax & 0xFF;
}

// 3Bh: 0 or -1.
int16_t chdir(const char *path) {
    arch::regs r = {};
    r.ax = 0x3B00;
    r.dx = (uint16_t)(uintptr_t)path;
    return dos::call(&r) == -1 ? -1 : 0;
}

// 39h: 0 or -1.
int16_t mkdir(const char *path) {
    arch::regs r = {};
    r.ax = 0x3900;
    r.dx = (uint16_t)(uintptr_t)path;
    return dos::call(&r) == -1 ? -1 : 0;
}

// 47h: DS:SI gets the 64-byte directory.
int16_t getcurdir(int16_t drive, char *directory) {
    arch::regs r = {};
    r.ax = 0x4700;
    r.dx = (uint16_t)(drive & 0xFF);
    r.si = (uint16_t)(uintptr_t)directory;
    return dos::call(&r) == -1 ? -1 : 0;
}

// 4300h: the attributes come back in CX.
int16_t _chmod(const char *path, int16_t func) {
    arch::regs r = {};
    r.ax = (uint16_t)(0x4300 | (func & 1));
    r.dx = (uint16_t)(uintptr_t)path;
    if (dos::call(&r) == -1) return -1;
    return (int16_t)(r.cx & 0xFF);
}

// 36h: for a drive DOS does not know, AX comes back FFFFh and so does df_sclus.
void getdfree(uint8_t drive, struct dfree *table) {
    arch::regs r = {};
    r.ax = 0x3600;
    r.dx = drive;
    dos::call(&r);
    table->df_sclus = r.ax;
    table->df_avail = r.bx;
    table->df_bsec = r.cx;
    table->df_total = r.dx;
}

}  // namespace vexo
