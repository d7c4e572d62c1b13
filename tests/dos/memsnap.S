// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// MEMSNAP.COM: the DOSBox tests' look at DOS's memory and the interrupt vectors, run
// before and after the program under test. Each run appends one 2048-byte record to
// C:\SNAPS.BIN: the 256 interrupt vectors (1024 bytes), then the memory control
// blocks in chain order, from the first (INT 21h 52h: the word before ES:BX) to the
// last ('Z'), 8 bytes each: its segment, its type ('M' or 'Z'), its owner (a PSP, 0
// when free), its size in paragraphs; the rest is zero. MEMSNAP's own blocks are in
// the chain, in the same places as long as the memory below them is the same.
    .code16
    .text
    .globl _start
_start:                         // loaded at CS:0100h, DS = ES = CS
    cld
    pushw %ds
    xorw %si, %si
    movw %si, %ds
    movw $record, %di
    movw $512, %cx
    rep movsw
    popw %ds
    movb $0x52, %ah
    int $0x21
    movw %es:-2(%bx), %ax       // the first block's segment
    pushw %cs
    popw %es
    movw $record + 1024, %di
    movw $128, %cx
1:  pushw %ds
    movw %ax, %ds
    movb 0, %dl                 // type
    movw 1, %si                 // owner
    movw 3, %bx                 // size
    popw %ds
    stosw
    movzbw %dl, %ax
    stosw
    movw %si, %ax
    stosw
    movw %bx, %ax
    stosw
    cmpb $'Z', %dl
    je 2f
    movw -8(%di), %ax           // the next block follows this one
    addw %bx, %ax
    incw %ax
    loop 1b
2:  movw $0x3D01, %ax           // open for writing, or create
    movw $snaps_name, %dx
    int $0x21
    jnc 3f
    movb $0x3C, %ah
    xorw %cx, %cx
    int $0x21
    jc 4f
3:  movw %ax, %bx
    movw $0x4202, %ax           // to the end
    xorw %cx, %cx
    xorw %dx, %dx
    int $0x21
    movb $0x40, %ah
    movw $record, %dx
    movw $2048, %cx
    int $0x21
    movb $0x3E, %ah
    int $0x21
4:  movw $0x4C00, %ax
    int $0x21

snaps_name: .asciz "C:\\SNAPS.BIN"
record:     .space 2048
