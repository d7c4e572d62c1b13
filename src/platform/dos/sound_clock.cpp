// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The speaker and the delay that console.h declares: timer channel 2, and the BIOS's
// wait or, where the BIOS has none that works, timer channel 0 with the BIOS's tick
// count.
#include "platform/console.h"
#include "platform/dos/arch.h"
#include "platform/dos/bios.h"

namespace vexo {

using dos::bios_data;
using dos::bios_ticks;

// Timer channel 2 drives the speaker at 1,193,182 / divisor Hz.
void sound(unsigned hz) {
    if (hz < 19) hz = 19;  // the divisor must fit 16 bits
    uint16_t divisor = (uint16_t)(1193182u / hz);
    arch::out8(0x43, 0xB6);
    arch::out8(0x42, (uint8_t)divisor);
    arch::out8(0x42, (uint8_t)(divisor >> 8));
    arch::out8(0x61, (uint8_t)(arch::in8(0x61) | 3));
}

void nosound(void) { arch::out8(0x61, (uint8_t)(arch::in8(0x61) & ~3)); }

namespace {

// Channel 0 counts the timer's 1,193,182 Hz clock down from 65536 and starts again,
// which is a BIOS tick. In mode 2 it steps by 1, once per tick; in mode 3, which most
// BIOSes set, by 2, twice per tick. `counts_per_clock` is found at the first wait
// that needs the channel (0 until then).
uint8_t counts_per_clock;
// Set once INT 15h 86h was found missing or returning before its time.
bool bios_wait_unusable;

// Channel 0's count, latched (command 00h) and read low byte first.
uint16_t timer_count() {
    uint16_t flags = arch::interrupts_off();
    arch::out8(0x43, 0x00);
    uint16_t low = arch::in8(0x40);
    uint16_t count = (uint16_t)(low | arch::in8(0x40) << 8);
    arch::interrupts_restore(flags);
    return count;
}

// The BIOS's tick count, both words from the same moment.
uint32_t ticks_now() {
    uint16_t flags = arch::interrupts_off();
    uint32_t ticks = arch::far_read16(bios_data, bios_ticks) |
                     (uint32_t)arch::far_read16(bios_data, bios_ticks + 2) << 16;
    arch::interrupts_restore(flags);
    return ticks;
}

// The counts since *last was read, *last then set anew; a countdown that started
// again in between is counted to its end. Right for less than one countdown.
uint32_t counts_since(uint16_t *last) {
    uint16_t now = timer_count();
    uint32_t passed = now <= *last ? (uint32_t)(*last - now) : *last + (0x10000u - now);
    *last = now;
    return passed;
}

// Counts per clock: the countdowns between two BIOS ticks, the one that ends the
// second tick included (it comes just before the tick's interrupt).
uint8_t measure_counts_per_clock() {
    uint32_t start = ticks_now();
    while (ticks_now() == start) {}
    uint32_t tick = ticks_now();
    uint16_t last = timer_count();
    int restarts = 0;
    for (bool ended = false; !ended;) {
        ended = ticks_now() != tick;
        uint16_t now = timer_count();
        if (now > last) ++restarts;
        last = now;
    }
    return restarts >= 2 ? 2 : 1;
}

// The timer's clocks in `milliseconds`.
uint32_t clocks_in(unsigned milliseconds) { return (uint32_t)milliseconds * 1193u + milliseconds * 182u / 1000u; }

// Waits by channel 0. Should interrupts hold the loop up for a whole countdown, the
// BIOS's tick count (65536 clocks a tick) makes up for the counts missed.
void timer_wait(unsigned milliseconds) {
    if (!counts_per_clock) counts_per_clock = measure_counts_per_clock();
    uint32_t goal = clocks_in(milliseconds) * counts_per_clock;
    uint32_t start = ticks_now(), passed = 0;
    uint16_t last = timer_count();
    while (passed < goal) {
        passed += counts_since(&last);
        uint32_t ticks = ticks_now() - start;
        uint32_t floor = ticks > 1 ? (ticks - 1) * 0x10000u * counts_per_clock : 0;
        if (passed < floor) passed = floor;
    }
}

// INT 15h 86h waits CX:DX microseconds. False when the BIOS lacks it (carry set) or
// came back before half the time had passed (timed by channel 0 while no tick
// passes; a whole countdown then cannot have passed unseen).
bool bios_wait(unsigned milliseconds) {
    uint32_t us = (uint32_t)milliseconds * 1000u;
    arch::regs r = {};
    r.ax = 0x8600;
    r.cx = (uint16_t)(us >> 16);
    r.dx = (uint16_t)us;
    uint32_t start = ticks_now();
    uint16_t last = timer_count();
    if (arch::interrupt<0x15>(&r) & arch::flag_carry) return false;
    // At least one count per clock: fewer counts than half the clocks is too early.
    return ticks_now() != start || counts_since(&last) >= clocks_in(milliseconds) / 2;
}

}  // namespace

// The BIOS's wait where it works, else channel 0: pauses of their length on any BIOS.
void delay(unsigned milliseconds) {
    if (!bios_wait_unusable && bios_wait(milliseconds)) return;
    bios_wait_unusable = true;
    timer_wait(milliseconds);
}

}  // namespace vexo
