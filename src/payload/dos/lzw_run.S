// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The LZW decoder's run of codes on DOS, vexo_lzw_run (lzw_run_inline.h says what the
// caller promises): the loop that sets the installer's pace on a slow machine, where
// every instruction costs about a cycle (as DOSBox charges them too).
//
// The codes are unrolled in groups of eight: eight codes of a width take that many
// bytes, so within a group each code's byte and bit are constants, and a code takes a
// load, a shift and a mask. A group begins at bit 0 of a byte, or for 10 and 12 bits,
// whose codes do not pass through every bit, at bit 1 (10 bits) or 1 to 3 (12): eight
// groups in all, one for each width and first bit. The run enters its group at the
// code whose bit is the first code's.
//
// Registers in the loop:
//   %ebp  the group's first byte           %ebx  the slot of the group's first code
//   %edi  where the next string goes       %edx  the table
//   %eax  the code                         %esi, %ecx  the string's copy
// Entries and `to` are offsets in the data segment, which DS and ES both hold.
    .code16

// Offsets in struct lzw_run (checked in lzw_run_inline.h).
    .set run_input, 0
    .set run_position, 4
    .set run_width, 8
    .set run_codes, 12
    .set run_to, 20
    .set run_end, 24
    .set run_table, 28
    .set run_slot, 32

// The loop's stack: the slot of the all-ones code after the run, the limit for the
// strings' ends; then four saved registers, the return address and the run.
    .set after_slot, 0
    .set limit, 4
    .set run, 28

// Code k of a group of `width`-bit codes whose first begins at bit `first`: noted,
// then a single byte stored (out of line) or a string copied from the table. A string
// is checked before it is copied: its entry must lie below the code's slot (else the
// code is undefined, or the all-ones one after the run), and its end must not pass
// the limit (else it is left to the decoder's full checks).
.macro code width, first, k
    .set .Lbit, \first + \k * \width
    .set .Lshift, .Lbit & 7
.Lbody_\width\()_\first\()_\k\():
    .if .Lshift + \width <= 16
    movzwl (.Lbit >> 3)(%ebp), %eax
    .else
    movl (.Lbit >> 3)(%ebp), %eax
    .endif
    .if .Lshift
    shrl $.Lshift, %eax
    .endif
    .if .Lshift + \width != 16
    andl $((1 << \width) - 1), %eax
    .endif
    movw %di, 2 * \k(%ebx)
    testb %ah, %ah
    jz .Lsingle\@
    leal -2 * \k(%edx,%eax,2), %esi      // the code's entry, less the group's slots before it
    cmpl %ebx, %esi
    jae .Lbeyond\@
    movzwl 2 * \k + 2(%esi), %ecx        // where the string after it starts
    movzwl 2 * \k(%esi), %esi            // where it starts
    subl %esi, %ecx                      // its length less one
    leal 1(%edi,%ecx), %eax              // its end
    cmpl limit(%esp), %eax
    ja .Lfull\@
    incl %ecx
    rep movsb (%esi), %es:(%edi)         // front to back: the last byte may be its first
.Lnext\@:
    .subsection 1
.Lsingle\@:
    stosb %al, %es:(%edi)
    jmp .Lnext\@
.Lbeyond\@:
    leal 2 * \k(%ebx), %eax
    jmp .Lrun_beyond
.Lfull\@:
    leal 2 * \k(%ebx), %eax
    jmp .Lrun_full
    .subsection 0
.endm

// The eight codes of a group, and the step to the next group.
.macro group width, first
    code \width, \first, 0
    code \width, \first, 1
    code \width, \first, 2
    code \width, \first, 3
    code \width, \first, 4
    code \width, \first, 5
    code \width, \first, 6
    code \width, \first, 7
    addl $\width, %ebp
    addl $16, %ebx
    jmp .Lbody_\width\()_\first\()_0
.endm

    .section .text.vexo_lzw_run, "ax"
    .globl vexo_lzw_run
vexo_lzw_run:
    pushl %ebp
    pushl %edi
    pushl %esi
    pushl %ebx
    movl 20(%esp), %esi
    movl run_end(%esi), %eax
    subl run_codes(%esi), %eax
    pushl %eax                           // limit: a byte kept for each code of the run
    movl run_codes(%esi), %eax
    movl run_slot(%esi), %ebx
    leal (%ebx,%eax,2), %eax
    pushl %eax                           // after_slot
    movl run_table(%esi), %edx
    movl run_to(%esi), %edi
    // The group and the code in it to begin at, by the width and the first code's bit.
    movl run_width(%esi), %ecx
    movl run_input(%esi), %eax
    shll $3, %eax
    addl run_position(%esi), %eax        // the first code's bit in the data segment
    movl %eax, %esi
    andl $7, %esi
    leal -72(%esi,%ecx,8), %esi          // (width - 9) * 8 + bit
    movzbl %cs:.Lentry_code(%esi), %ebp  // k: the first code is the group's k-th
    imull %ebp, %ecx
    subl %ecx, %eax                      // the bit where the group's first code begins
    shrl $3, %eax
    shll $1, %ebp
    subl %ebp, %ebx                      // the slot of the group's first code
    movl %eax, %ebp
    jmpw *%cs:.Lentry_body(,%esi,2)

// %eax: the slot of a code whose entry lies at or above it. The code after the run
// ends it; any other is undefined.
.Lrun_beyond:
    cmpl after_slot(%esp), %eax
    jne .Lrun_damaged
// %eax: the slot of the first code not taken.
.Lrun_full:
    movl run(%esp), %esi
    subl run_slot(%esi), %eax
    shrl $1, %eax                        // the codes taken
    movl %edi, run_to(%esi)
.Lrun_return:
    addl $8, %esp
    popl %ebx
    popl %esi
    popl %edi
    popl %ebp
    retl
.Lrun_damaged:
    movl $-12, %eax                      // result_bad_code, the run left as it was
    jmp .Lrun_return

    group 9, 0
    group 10, 0
    group 10, 1
    group 11, 0
    group 12, 0
    group 12, 1
    group 12, 2
    group 12, 3

// By (width - 9) * 8 + the first code's bit: the code of its group that it is, and
// that code's place.
.Lentry_code:
    .byte 0, 1, 2, 3, 4, 5, 6, 7         // 9 bits: code k begins at bit k
    .byte 0, 0, 1, 1, 2, 2, 3, 3         // 10 bits: 2k, or 2k + 1 in the odd group
    .byte 0, 3, 6, 1, 4, 7, 2, 5         // 11 bits: 3k modulo 8
    .byte 0, 0, 0, 0, 1, 1, 1, 1         // 12 bits: 4k, + 0 to 3 by the group
    .balign 2
.Lentry_body:
    .word .Lbody_9_0_0, .Lbody_9_0_1, .Lbody_9_0_2, .Lbody_9_0_3
    .word .Lbody_9_0_4, .Lbody_9_0_5, .Lbody_9_0_6, .Lbody_9_0_7
    .word .Lbody_10_0_0, .Lbody_10_1_0, .Lbody_10_0_1, .Lbody_10_1_1
    .word .Lbody_10_0_2, .Lbody_10_1_2, .Lbody_10_0_3, .Lbody_10_1_3
    .word .Lbody_11_0_0, .Lbody_11_0_3, .Lbody_11_0_6, .Lbody_11_0_1
    .word .Lbody_11_0_4, .Lbody_11_0_7, .Lbody_11_0_2, .Lbody_11_0_5
    .word .Lbody_12_0_0, .Lbody_12_1_0, .Lbody_12_2_0, .Lbody_12_3_0
    .word .Lbody_12_0_1, .Lbody_12_1_1, .Lbody_12_2_1, .Lbody_12_3_1

// No executable stack wanted (the DOS link drops the note).
    .section .note.GNU-stack, "", @progbits
