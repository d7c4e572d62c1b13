// The speaker and the delay that console.h declares: timer channel 2 and the BIOS's
// wait, or its tick count.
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

// INT 15h 86h waits CX:DX microseconds. Where the BIOS lacks it (carry set), the
// wait counts the 55 ms timer ticks instead.
void delay(unsigned milliseconds) {
    uint32_t us = (uint32_t)milliseconds * 1000u;
    arch::regs r = {};
    r.ax = 0x8600;
    r.cx = (uint16_t)(us >> 16);
    r.dx = (uint16_t)us;
    if (!(arch::interrupt<0x15>(&r) & arch::flag_carry)) return;
    uint16_t ticks = (uint16_t)((milliseconds + 54) / 55);
    uint16_t start = arch::far_read16(bios_data, bios_ticks);
    while ((uint16_t)(arch::far_read16(bios_data, bios_ticks) - start) < ticks) {}
}

}  // namespace vexo
