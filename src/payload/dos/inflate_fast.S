// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The deflate decoder's fast loop on DOS, vexo_inflate_fast (inflate_fast.h says what
// the caller promises): literals in about 20 instructions, matches copied by
// `rep movsb`.
//
// Registers in the loop:
//   %ebx  the bits, lowest first           %ch   how many
//   %esi  the next input byte              %edi  where the next byte goes
//   %ebp  the state                        %eax, %edx, %cl  scratch
// The bits above the count hold the input's next bits (a fill loads 4 bytes and keeps
// the whole ones that fit), so a fill ORs in the same bits there; they are cleared when
// the loop ends. Pointers are offsets in the data segment, which DS and ES both hold.
    .code16

// Offsets in struct inflate_fast (checked in inflate_fast_inline.h).
    .set f_bits, 0
    .set f_count, 4
    .set f_next, 8
    .set f_next_most, 12
    .set f_at, 16
    .set f_at_most, 20
    .set f_literals, 24
    .set f_distances, 28
    .set f_window, 32
    .set f_made_before, 36

    .set op_base, 16
    .set op_end, 32
    .set op_link, 64

// The loop's stack: the match's length; then four saved registers, the return
// address and the state.
    .set length, 0
    .set state, 24

// Takes the whole bytes that fit into %ebx by one 4-byte load.
.macro fill
    movl (%esi), %edx
    movb %ch, %cl
    shll %cl, %edx
    orl %edx, %ebx
    movb $31, %cl
    subb %ch, %cl
    shrb $3, %cl                        // whole bytes free
    movzbl %cl, %edx
    addl %edx, %esi
    shlb $3, %cl
    addb %cl, %ch
.endm

// Drops the entry's (%eax) code bits.
.macro drop_code
    movb %ah, %cl
    shrl %cl, %ebx
    subb %cl, %ch
.endm

// %eax: the entry's value plus its extra bits (the op's low 4), which are dropped.
.macro add_extra
    movb %al, %cl
    andb $15, %cl
    movl $1, %edx
    shll %cl, %edx
    decl %edx
    andl %ebx, %edx
    shrl %cl, %ebx
    subb %cl, %ch
    shrl $16, %eax
    addl %edx, %eax
.endm

// An entry of the table at f_\table whose link %eax is: its root bits dropped, the
// subtable's entry in %eax.
.macro follow table
    drop_code
    movb %al, %cl
    andb $15, %cl
    movl $1, %edx
    shll %cl, %edx
    decl %edx
    andl %ebx, %edx
    shrl $16, %eax
    addl %eax, %edx
    movl \table(%ebp), %eax
    movl (%eax,%edx,4), %eax
.endm

    .text
    .globl vexo_inflate_fast
vexo_inflate_fast:
    pushl %ebp
    pushl %edi
    pushl %esi
    pushl %ebx
    subl $4, %esp
    movl state(%esp), %ebp
    movl f_bits(%ebp), %ebx
    movb f_count(%ebp), %ch
    movl f_next(%ebp), %esi
    movl f_at(%ebp), %edi
    cld
.Ltop:
    cmpl f_next_most(%ebp), %esi
    ja .Lstop
    cmpl f_at_most(%ebp), %edi
    ja .Lstop
    cmpb $15, %ch
    jae 1f
    fill
1:  movl %ebx, %eax
    andl $511, %eax
    movl f_literals(%ebp), %edx
    movl (%edx,%eax,4), %eax
    testb $op_link, %al
    jnz .Lliteral_link
.Lliteral_entry:
    drop_code
    testb %al, %al
    jnz .Lnot_literal
    shrl $16, %eax
    movb %al, (%edi)
    incl %edi
    jmp .Ltop
.Lliteral_link:
    follow f_literals
    jmp .Lliteral_entry

.Lnot_literal:
    testb $op_base, %al
    jz .Lnot_length
    cmpb $20, %ch
    jae 2f
    fill
2:  add_extra
    movl %eax, length(%esp)
    movl %ebx, %eax
    andl $63, %eax
    movl f_distances(%ebp), %edx
    movl (%edx,%eax,4), %eax
    testb $op_link, %al
    jz 3f
    follow f_distances
3:  drop_code
    testb $op_base, %al
    jz .Lbad_code
    cmpb $13, %ch
    jae 4f
    fill
4:  add_extra                           // %eax: the distance
    cmpl $32768, %eax
    ja .Lfar
    movl %edi, %edx
    subl f_window(%ebp), %edx           // where `at` stands in the window
    pushl %ecx                          // the count (%ch), while %ecx counts the copy
    movl f_made_before(%ebp), %ecx
    addl %edx, %ecx                     // the bytes made before `at`
    cmpl %ecx, %eax
    ja .Lfar_pop
    pushl %esi
    subl %eax, %edx                     // the source's place in the window
    jb .Lwrap
    movl %edi, %esi
    subl %eax, %esi
    movl length+8(%esp), %ecx
    rep movsb (%esi), %es:(%edi)        // front to back: the source may run into the target
    popl %esi
    popl %ecx
    jmp .Ltop

// The source begins in the window's older history and may run past its end: byte by
// byte, on from the window's start there.
.Lwrap:
    addl $32768, %edx
    addl f_window(%ebp), %edx
    movl f_window(%ebp), %esi
    addl $32768, %esi                   // the window's end
    movl length+8(%esp), %ecx
6:  movb (%edx), %al
    movb %al, (%edi)
    incl %edi
    incl %edx
    cmpl %esi, %edx
    jne 7f
    movl f_window(%ebp), %edx
7:  decl %ecx
    jnz 6b
    popl %esi
    popl %ecx
    jmp .Ltop

.Lnot_length:
    cmpb $op_end, %al
    jne .Lbad_code
    movl $1, %eax
    jmp .Lout
.Lbad_code:
    movl $-12, %eax
    jmp .Lout
.Lfar_pop:
    popl %ecx
.Lfar:
    movl $-38, %eax
    jmp .Lout
.Lstop:
    xorl %eax, %eax
.Lout:
    // The bits above the count cleared; the state stored back.
    movb %ch, %cl
    movl $1, %edx
    shll %cl, %edx
    decl %edx
    andl %edx, %ebx
    movl %ebx, f_bits(%ebp)
    movzbl %ch, %edx
    movl %edx, f_count(%ebp)
    movl %esi, f_next(%ebp)
    movl %edi, f_at(%ebp)
    addl $4, %esp
    popl %ebx
    popl %esi
    popl %edi
    popl %ebp
    retl

// No executable stack wanted (the DOS link drops the note).
    .section .note.GNU-stack, "", @progbits
