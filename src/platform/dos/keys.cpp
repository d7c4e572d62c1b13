// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The key primitives: keys read through INT 16h and tested for through DOS; and the
// breaks, Ctrl-C and Ctrl-Break, which reach the installer as Esc.
//
// A break comes two ways. Ctrl-Break makes the BIOS put the key word 0000h in the
// keyboard buffer and raise INT 1Bh, on which DOS notes the break; Ctrl-C is the
// character 3 in the buffer. DOS looks for either at its console calls (at nearly
// every call with BREAK=ON) and then calls INT 23h, where our handler notes it
// (start.S). A break DOS has not looked for yet is still at the head of the buffer.
#include "platform/dos.h"
#include "platform/dos/arch.h"
#include "platform/dos/bios.h"
#include "platform/dos/internal.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace vexo {

namespace {

using dos::bios_data;

// The key word that stands for a break: Ctrl-Break's 0000h, or Ctrl-C's character 3.
bool is_break_key(uint16_t word) { return word == 0 || (word & 0xFF) == 3; }

// Takes the key word at the head of the BIOS keyboard buffer when it is a break; true
// then. The buffer is read in place, not through INT 16h, so that the other keys wait
// untouched for the installer's reads.
bool take_break_key() {
    uint16_t flags = arch::interrupts_off();  // the keyboard interrupt moves the tail
    uint16_t head = arch::far_read16(bios_data, dos::bios_key_head);
    bool taken = head != arch::far_read16(bios_data, dos::bios_key_tail) &&
                 is_break_key(arch::far_read16(bios_data, head));
    if (taken) {
        head = (uint16_t)(head + 2);
        if (head >= arch::far_read16(bios_data, dos::bios_key_end))
            head = arch::far_read16(bios_data, dos::bios_key_start);
        arch::far_write16(bios_data, dos::bios_key_head, head);
    }
    arch::interrupts_restore(flags);
    return taken;
}

// Whether standard input is the console (INT 21h 4400h: a character device, bit 7,
// that is the console input, bit 0). Redirected, DOS would answer for the file.
bool input_is_console() {
    uint16_t word;
    return dos::device_word(0, &word) && (word & 0x81) == 0x81;
}

}  // namespace

bool break_pressed(void) {
    if (dos::break_noted()) {
        dos::clear_break_note();
        take_break_key();  // Ctrl-Break's key word, of the same press
        return true;
    }
    return take_break_key();
}

// INT 21h 0Bh makes DOS look for a break, while our handler is in place to note it; a
// break key DOS has not seen is taken too.
void take_pending_break(void) {
    arch::regs r = {};
    r.ax = 0x0B00;
    dos::call(&r);
    while (take_break_key()) {}
    dos::clear_break_note();
}

// INT 16h 10h. The grey cursor keys come with E0h as their character: as the
// keypad's keys they are extended keys, character 0. A break is Esc.
uint16_t key_read(void) {
    const uint16_t escape = key_word(scan_escape, key_escape);
    if (break_pressed()) return escape;
    arch::regs r = {};
    r.ax = 0x1000;
    arch::interrupt<0x16>(&r);
    if (is_break_key(r.ax)) return escape;
    if ((r.ax & 0xFF) == 0xE0 && (r.ax >> 8) != 0) r.ax &= 0xFF00;
    return r.ax;
}

// INT 21h 0Bh: AL FFh while a key waits; the key stays in the buffer. Asked of DOS,
// not the BIOS, so that DOS looks for a break there and reports it to our handler,
// whose note counts as a waiting key (the Esc key_read gives for it). 0Bh defines no
// carry: AL is the whole answer. With standard input redirected it would speak of the
// file while the keys come from the keyboard: the BIOS is asked then (INT 16h 11h,
// zero flag clear while a key waits).
int key_waiting(void) {
    arch::regs r = {};
    if (!input_is_console()) {
        r.ax = 0x1100;
        return !(arch::interrupt<0x16>(&r) & arch::flag_zero) || dos::break_noted();
    }
    r.ax = 0x0B00;
    dos::call(&r);
    return (r.ax & 0xFF) != 0 || dos::break_noted();
}

}  // namespace vexo
