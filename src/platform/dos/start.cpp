// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Start-up: the program's arguments in the DOS manner, then main, then exit.
//
// argv[0] is the program's full path, which DOS leaves behind the environment
// strings, noted as the file that _creat never empties; the parameters are the
// blank-separated words of the command tail. While main runs, critical errors and
// breaks are answered by our own handlers (start.S).
#include <stdint.h>

#include "platform/dos.h"
#include "platform/dos/arch.h"
#include "platform/dos/internal.h"
#include "platform/dos/psp.h"
#include "platform/entry.h"

extern "C" char critical_error_handler[], break_handler[], break_note[];  // start.S

namespace vexo {
namespace dos {

namespace {

// Our handlers, each with the vector it replaced: Ctrl-C and Ctrl-Break (INT 23h), and
// critical errors (INT 24h).
struct hook {
    uint8_t vector;
    const char *handler;
    arch::vector previous;
};
hook hooks[] = {{0x23, break_handler, {0, 0}}, {0x24, critical_error_handler, {0, 0}}};
bool hooked;

// Our handlers on their vectors, the ones before them kept.
void hook_handlers() {
    for (hook &h : hooks) {
        h.previous = arch::get_vector(h.vector);
        arch::set_vector(h.vector, arch::vector{arch::code_segment(), (uint16_t)(uintptr_t)h.handler});
    }
    hooked = true;
}

enum {
    max_path = 128,
    max_args = 16,   // the program and 15 parameters; further words are dropped
};

char program_path[max_path];
char tail[psp_tail_size];
char *args[max_args + 1];

// Copies the program path that follows the environment strings and their count word.
void read_program_path() {
    uint16_t env = arch::far_read16(psp, psp_environment);
    if (!env) return;
    uint16_t off = environment_length(env);
    if (arch::far_read16(env, off) < 1) return;
    off += 2;
    for (int i = 0; i < max_path - 1; ++i) {
        char c = (char)arch::far_read8(env, (uint16_t)(off + i));
        if (!c) break;
        program_path[i] = c;
    }
}

// Splits the command tail into words; returns the argument count, the program included.
int read_arguments() {
    args[0] = program_path;
    int count = arch::far_read8(psp, psp_tail), argc = 1;
    if (count > 126) count = 126;
    for (int i = 0; i < count; ++i) tail[i] = (char)arch::far_read8(psp, (uint16_t)(psp_tail + 1 + i));
    for (int i = 0; i < count; ) {
        while (i < count && (tail[i] == ' ' || tail[i] == '\t')) tail[i++] = 0;
        if (i >= count || tail[i] == '\r') break;
        if (argc < max_args) args[argc++] = tail + i;
        while (i < count && tail[i] != ' ' && tail[i] != '\t' && tail[i] != '\r') ++i;
        if (i < count) tail[i++] = 0;
    }
    return argc;
}

}  // namespace

void restore_handlers() {
    if (!hooked) return;
    for (const hook &h : hooks) arch::set_vector(h.vector, h.previous);
    hooked = false;
}

// The break handler's note, in the code segment (start.S).
bool break_noted() { return arch::far_read8(arch::code_segment(), (uint16_t)(uintptr_t)break_note) != 0; }

void clear_break_note() { arch::far_write8(arch::code_segment(), (uint16_t)(uintptr_t)break_note, 0); }

}  // namespace dos
}  // namespace vexo

// Called by _start with the data segment set up and .bss cleared.
extern "C" [[noreturn]] void vexo_dos_start(uint32_t psp_segment) {
    vexo::dos::psp = (uint16_t)psp_segment;
    vexo::dos::read_program_path();
    vexo::dos::note_own_file(vexo::dos::program_path);
    int argc = vexo::dos::read_arguments();
    vexo::dos::hook_handlers();
    vexo::exit((int16_t)vexo::main(argc, vexo::dos::args));
    for (;;) {}
}
