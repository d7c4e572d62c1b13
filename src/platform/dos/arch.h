// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The DOS back end's only inline assembly: software interrupts, port I/O, memory in
// other segments and the stack pointer. Every other file of the back end is plain C++
// over these few routines.
//
// The code runs in real mode, compiled by g++ -m16: 32-bit registers and addressing
// with 16-bit segments. DS, ES and SS all hold the one data segment (start-up sets
// them), so a pointer's low 16 bits are its offset there. FS is free: gcc never uses
// it, so the far accessors load it as they need.
#ifndef VEXO_PLATFORM_DOS_ARCH_H
#define VEXO_PLATFORM_DOS_ARCH_H

#include <stdint.h>

namespace vexo {
namespace arch {

// Registers handed to a software interrupt and read back from it. `es` is loaded
// for the call only (ES is the data segment again afterwards).
struct regs {
    uint16_t ax, bx, cx, dx, si, di;
    uint16_t es;
};

// Flags after a call, as interrupt() returns them.
enum { flag_carry = 1, flag_zero = 2 };

// Raises software interrupt `vector` with *r, stores the registers back into *r and
// returns flag_carry / flag_zero as the handler left them.
template <uint8_t vector>
inline int interrupt(regs *r) {
    uint32_t a = r->ax, b = r->bx, c = r->cx, d = r->dx, s = r->si, di = r->di;
    uint16_t es = r->es;
    bool carry, zero;
    __asm__ volatile(
        "movw %[es], %%es\n\t"
        "int %[n]\n\t"
        "pushw %%ds\n\t"  // ES back to the data segment; flags untouched
        "popw %%es"
        : "+a"(a), "+b"(b), "+c"(c), "+d"(d), "+S"(s), "+D"(di), "=@ccc"(carry),
          "=@ccz"(zero)
        : [n] "i"(vector), [es] "m"(es)
        : "memory");
    r->ax = (uint16_t)a;
    r->bx = (uint16_t)b;
    r->cx = (uint16_t)c;
    r->dx = (uint16_t)d;
    r->si = (uint16_t)s;
    r->di = (uint16_t)di;
    return (carry ? flag_carry : 0) | (zero ? flag_zero : 0);
}

// An interrupt vector: segment and offset of its handler.
struct vector {
    uint16_t segment, offset;
};

// INT 21h 35h: the handler of interrupt `n` (DOS returns it in ES:BX).
inline vector get_vector(uint8_t n) {
    uint32_t a = 0x3500u | n, b;
    uint16_t seg;
    __asm__ volatile(
        "int $0x21\n\t"
        "movw %%es, %w1\n\t"
        "pushw %%ds\n\t"  // ES back to the data segment
        "popw %%es"
        : "+a"(a), "=r"(seg), "=b"(b)
        :
        : "memory");
    return vector{seg, (uint16_t)b};
}

// INT 21h 25h: `v` becomes the handler of interrupt `n` (DOS takes it in DS:DX).
inline void set_vector(uint8_t n, vector v) {
    uint32_t a = 0x2500u | n, d = v.offset;
    __asm__ volatile(
        "pushw %%ds\n\t"
        "movw %w2, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        : "+a"(a), "+d"(d)
        : "b"((uint32_t)v.segment)
        : "memory");
}

// The data segment (DS), for handing our own buffers to DOS calls that take a segment.
inline uint16_t data_segment() {
    uint16_t ds;
    __asm__("movw %%ds, %0" : "=r"(ds));
    return ds;
}

// The code segment (CS).
inline uint16_t code_segment() {
    uint16_t cs;
    __asm__("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// The stack pointer's offset in the data segment.
inline uint32_t stack_pointer() {
    uint32_t sp;
    __asm__ volatile("movl %%esp, %0" : "=r"(sp));
    return sp;
}

// Interrupts off, for a few reads or writes that an interrupt handler must not come
// between; returns the flags to give back to interrupts_restore.
inline uint16_t interrupts_off() {
    uint16_t flags;
    __asm__ volatile("pushfw\n\tpopw %0\n\tcli" : "=r"(flags) : : "memory");
    return flags;
}

// Interrupts on again if they were on before interrupts_off.
inline void interrupts_restore(uint16_t flags) {
    __asm__ volatile("pushw %0\n\tpopfw" : : "r"(flags) : "memory", "cc");
}

inline uint8_t in8(uint16_t port) {
    uint8_t v;
    __asm__ volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

inline void out8(uint16_t port, uint8_t v) {
    __asm__ volatile("outb %0, %1" : : "a"(v), "Nd"(port));
}

// One byte or word at seg:off, any segment.
inline uint8_t far_read8(uint16_t seg, uint16_t off) {
    uint8_t v;
    __asm__ volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                     : "=q"(v) : "r"(seg), "r"((uint32_t)off) : "memory");
    return v;
}

inline uint16_t far_read16(uint16_t seg, uint16_t off) {
    uint16_t v;
    __asm__ volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                     : "=r"(v) : "r"(seg), "r"((uint32_t)off) : "memory");
    return v;
}

inline void far_write8(uint16_t seg, uint16_t off, uint8_t v) {
    __asm__ volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                     : : "r"(seg), "r"((uint32_t)off), "q"(v) : "memory");
}

inline void far_write16(uint16_t seg, uint16_t off, uint16_t v) {
    __asm__ volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                     : : "r"(seg), "r"((uint32_t)off), "r"(v) : "memory");
}

// Copies `count` bytes from the data segment to dst_seg:dst_off.
inline void far_copy_out(uint16_t dst_seg, uint16_t dst_off, const void *src, uint16_t count) {
    uint32_t d = dst_off, s = (uint32_t)(uintptr_t)src, c = count;
    __asm__ volatile("movw %w3, %%es\n\t"
                     "rep movsb (%%esi), %%es:(%%edi)\n\t"
                     "pushw %%ds\n\t"
                     "popw %%es"
                     : "+D"(d), "+S"(s), "+c"(c) : "r"(dst_seg) : "memory");
}

// Copies `count` bytes from src_seg:src_off to the data segment.
inline void far_copy_in(void *dst, uint16_t src_seg, uint16_t src_off, uint16_t count) {
    uint32_t d = (uint32_t)(uintptr_t)dst, s = src_off, c = count;
    __asm__ volatile("movw %w3, %%fs\n\t"
                     "rep movsb %%fs:(%%esi), %%es:(%%edi)"
                     : "+D"(d), "+S"(s), "+c"(c) : "r"(src_seg) : "memory");
}

// Copies `count` bytes of code from the code segment to dst_seg:dst_off.
inline void far_copy_code(uint16_t dst_seg, uint16_t dst_off, uint16_t src_off, uint16_t count) {
    uint32_t d = dst_off, s = src_off, c = count;
    __asm__ volatile("movw %w3, %%es\n\t"
                     "rep movsb %%cs:(%%esi), %%es:(%%edi)\n\t"
                     "pushw %%ds\n\t"
                     "popw %%es"
                     : "+D"(d), "+S"(s), "+c"(c) : "r"(dst_seg) : "memory");
}

// Jumps to seg:off for good, leaving this program behind.
[[noreturn]] inline void far_jump(uint16_t seg, uint16_t off) {
    __asm__ volatile("pushw %w0\n\t"
                     "pushw %w1\n\t"
                     "lretw"
                     : : "r"(seg), "r"(off) : "memory");
    __builtin_unreachable();
}

}  // namespace arch
}  // namespace vexo

#endif
