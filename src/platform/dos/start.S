// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Start-up code of the DOS programs, and the hand-over code that execl copies to the
// top of memory to load CONFIG.EXE over the installer.
//
// The MZ header (written by mzexe) starts us at _start with CS:IP = code segment:_start,
// SS:SP = data segment:FFFCh and DS = ES = our PSP. The data segment holds initialised
// data, then .bss, the heap and, at its top, the stack.

#include "platform/dos/processor.h"

    .code16
    .section .text.start, "ax"
    .globl _start, processor_checked, processor_refused, no_386
_start:
    // The compiled code needs a 386: the check (processor.h) in 8086 instructions only.
    pushfw
    popw %ax
    movw %ax, %cx
    andw $(~PROCESSOR_FLAGS_HIGH & 0xFFFF), %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $PROCESSOR_FLAGS_HIGH, %ax
    cmpw $PROCESSOR_FLAGS_HIGH, %ax
    je 1f                      // an 8086
    movw %cx, %ax
    orw $PROCESSOR_FLAGS_IOPL_NT, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    testw $PROCESSOR_FLAGS_IOPL_NT, %ax
    jz 1f                      // an 80286
    pushw %cx
    popfw
processor_checked:             // from here on 386 instructions may run
    cld                        // the compiled code expects the direction flag clear
    movw %es, %bx              // PSP segment
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp           // 32-bit addressing through ESP: upper half must be 0
    movl $__bss_start, %edi    // .bss is not in the file: clear it
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorb %al, %al
    rep stosb %al, %es:(%di)
    movzwl %bx, %ebx
    pushl %ebx
    calll vexo_dos_start       // builds argv, runs main, exits; never returns
0:  hlt
    jmp 0b
processor_refused:             // 8086 instructions again, to the end of the message
1:  pushw %cs
    popw %ds
    movw $no_386, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
no_386:
    .ascii "This installer needs an 80386 processor or later.\r\n$"

// Ctrl-C and Ctrl-Break handler (INT 23h), in place while the installer runs. DOS calls
// it when one of its checks finds a break; it only notes the break, which the
// installer takes as Esc where it reads keys or between two blocks of a file, and
// returns with IRET, so that DOS makes the interrupted call again and goes on. (DOS's
// own handler would end the program wherever it stands: a file cut short, the frame
// left on the screen, and a status that says success.) The note lives in the code
// segment, as DOS calls the handler with whatever DS the program had.
    .section .text.break, "ax"
    .globl break_handler, break_note
break_handler:
    movb $1, %cs:break_note
    iret
break_note:
    .byte 0

// Critical-error handler (INT 24h), in place while the installer runs: it answers Fail
// for every error, so that the DOS call that met it returns with carry set and the
// installer's own warning says what went wrong, on an intact screen. It calls no DOS
// function and keeps every register but AL, as DOS asks of such a handler.
    .section .text.critical_error, "ax"
    .globl critical_error_handler
critical_error_handler:
    movb $3, %al               // Fail
    iret

// Hand-over code. execl copies exec_block (filled in) and this code to segment T, the
// top of our memory block, above the image CONFIG.EXE will occupy, and jumps to T:90h.
// Layout of the copy (offsets from T:0):
//   00h  load segment  \ the DOS overlay parameter block
//   02h  relocation    /
//   04h  PSP segment
//   06h  child SS, 08h child SP, 0Ah child IP, 0Ch child CS (already relocated)
//   10h  full path of the program, NUL-terminated (128 bytes)
//   90h  this code; the stack runs down from exec_area_size
    .section .text.exec, "ax"
    .globl exec_code, exec_code_end
exec_code:                     // runs at T:90h
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cli
    movw %ax, %ss
    movw $0x200, %sp           // exec_area_size
    sti
    movw $0x10, %dx            // DS:DX: path
    xorw %bx, %bx              // ES:BX: parameter block
    movw $0x4B03, %ax          // load overlay: the program's image over ours
    int $0x21
    jc 2f
    movw %cs:4, %ds            // the program's DTA: PSP:80h, as a fresh start has it
    movw $0x80, %dx
    movb $0x1A, %ah
    int $0x21
    cli                        // no interrupt may push onto the new stack before the jump
    movw %cs:6, %ss
    movw %cs:8, %sp
    movw %cs:4, %ax
    movw %ax, %ds
    movw %ax, %es
    xorw %ax, %ax              // AL, AH: both FCB drives valid
    xorw %bx, %bx
    xorw %cx, %cx
    xorw %dx, %dx
    xorw %si, %si
    xorw %di, %di
    xorw %bp, %bp
    sti                        // takes effect after the jump
    ljmp *%cs:0x0A
2:  movw $0x4C02, %ax          // the installer's memory is gone: end with status 2
    int $0x21
exec_code_end:

    .section .note.GNU-stack, "", @progbits
