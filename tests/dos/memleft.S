// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// MEMLEFT.COM: the DOSBox tests' small machine. A resident program that keeps as much
// of conventional memory as leaves exactly N KB free above it, so that the program
// started next finds no more (its environment block is taken from those N KB too):
//   MEMLEFT N      N in decimal, 1 to 639
// It hooks nothing: all of it is the memory it keeps.
    .code16
    .text
    .globl _start
_start:                         // loaded at CS:0100h
    jmp main

resident_end:

    .set psp_paragraphs, 0x10
    .set mcb_size, 0x03         // the memory control block's word: the block's paragraphs

usage:  .ascii "usage: MEMLEFT KB (1 to 639), with the memory to spare\r\n$"

main:
    movw $0x81, %si             // the command tail: " N"
    xorw %bx, %bx               // N so far
1:  lodsb
    cmpb $' ', %al
    je 1b
2:  cmpb $'0', %al
    jb 3f
    cmpb $'9', %al
    ja 3f
    subb $'0', %al
    cbtw
    imulw $10, %bx
    addw %ax, %bx
    lodsb
    jmp 2b
3:  cmpb $'\r', %al
    jne bad
    cmpw $1, %bx
    jb bad
    cmpw $639, %bx
    ja bad
    // Paragraphs to keep: the block, less the free block's own control block and
    // N KB (64 paragraphs each).
    movw %cs, %ax
    decw %ax
    movw %ax, %es
    movw %es:mcb_size, %dx
    shlw $6, %bx
    incw %bx
    cmpw %bx, %dx
    jb bad
    subw %bx, %dx
    cmpw $((resident_end - _start + 0x100 + 15) / 16), %dx
    jb bad
    movw $0x3100, %ax
    int $0x21
bad:
    movb $0x09, %ah
    movw $usage, %dx
    int $0x21
    movw $0x4C01, %ax
    int $0x21
