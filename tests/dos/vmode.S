// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// VMODE.COM: sets the video mode given in hex (INT 10h 00h), so that a DOSBox test can
// start a program from that mode: "VMODE 1" for 40 x 25 colour text, "VMODE 4" for
// CGA graphics.
    .code16
    .text
    .globl _start
_start:                         // loaded at CS:0100h
    movw $0x81, %si
    xorb %bl, %bl               // the mode
1:  lodsb
    cmpb $' ', %al
    je 1b
2:  cmpb $'\r', %al
    je 4f
    andb $0xDF, %al             // letters to upper case; digits lose bit 5
    subb $0x10, %al             // '0'-'9' to 0-9
    cmpb $10, %al
    jb 3f
    subb $0x27, %al             // 'A'-'F' to 10-15
    cmpb $10, %al
    jb 5f
    cmpb $16, %al
    jae 5f
3:  shlb $4, %bl
    orb %al, %bl
    lodsb
    jmp 2b
4:  movb %bl, %al
    xorb %ah, %ah
    int $0x10
    movw $0x4C00, %ax
    int $0x21
5:  movb $0x09, %ah
    movw $usage, %dx
    int $0x21
    movw $0x4C01, %ax
    int $0x21
usage: .ascii "usage: VMODE mode (hex)\r\n$"
