// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// NOWAIT.COM: a BIOS without a working wait call (INT 15h 86h), for the DOSBox tests.
// A resident program that answers that call itself:
//   NOWAIT     as a BIOS that lacks it: carry set, AH = 86h
//   NOWAIT 0   as one whose wait comes back at once: carry clear, AH = 0
// Every other INT 15h call goes to the BIOS.
    .code16
    .text
    .globl _start
_start:                         // loaded at CS:0100h
    jmp main

old15:      .word 0, 0          // the BIOS's: offset, segment
at_once:    .byte 0             // 1: the wait comes back at once

handler15:
    cmpb $0x86, %ah
    je 1f
    ljmp *%cs:old15
1:  cmpb $0, %cs:at_once
    jne 2f
    movb $0x86, %ah             // function not supported
    stc
    sti
    lretw $2
2:  xorb %ah, %ah
    clc
    sti
    lretw $2
resident_end:

main:
    movw $0x81, %si             // the parameter's first letter
    movzbw 0x80, %cx
0:  jcxz 1f
    lodsb
    decw %cx
    cmpb $' ', %al
    je 0b
    cmpb $'0', %al
    jne 1f
    movb $1, at_once
1:  movw $0x3515, %ax
    int $0x21
    movw %bx, old15
    movw %es, old15 + 2
    movw $0x2515, %ax
    movw $handler15, %dx
    int $0x21
    movw $((resident_end - _start + 0x100 + 15) / 16), %dx  // paragraphs from the PSP
    movw $0x3100, %ax
    int $0x21
