// The key primitives: keys read through INT 16h and tested for through DOS.
#include "platform/dos/arch.h"
#include "platform/dos/internal.h"
#include "platform/screen.h"

namespace vexo {

// INT 16h 10h. The grey cursor keys come with E0h as their character: as the
// keypad's keys they are extended keys, character 0.
uint16_t key_read(void) {
    arch::regs r = {};
    r.ax = 0x1000;
    arch::interrupt<0x16>(&r);
    if ((r.ax & 0xFF) == 0xE0 && (r.ax >> 8) != 0) r.ax &= 0xFF00;
    return r.ax;
}

// Whether standard input is the console (INT 21h 4400h: a character device, bit 7,
// that is the console input, bit 0). Redirected, DOS would answer for the file.
static bool input_is_console(void) {
    uint16_t word;
    return dos::device_word(0, &word) && (word & 0x81) == 0x81;
}

// INT 21h 0Bh: AL FFh while a key waits; the key stays in the buffer. Asked of DOS,
// not the BIOS, so that DOS sees a waiting Ctrl-C or Ctrl-Break and ends the program.
// 0Bh defines no carry: AL is the whole answer. With standard input redirected it
// would speak of the file while the keys come from the keyboard: the BIOS is asked
// then (INT 16h 11h, zero flag clear while a key waits).
int key_waiting(void) {
    arch::regs r = {};
    if (!input_is_console()) {
        r.ax = 0x1100;
        return !(arch::interrupt<0x16>(&r) & arch::flag_zero);
    }
    r.ax = 0x0B00;
    dos::call(&r);
    return (r.ax & 0xFF) != 0;
}

}  // namespace vexo
