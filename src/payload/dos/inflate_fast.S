// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The deflate decoder's fast loop on DOS, vexo_inflate_fast (inflate_fast.h says what
// the caller promises). Instructions are what DOSBox and a slow machine pay for, so:
//   - the bits are read straight from the input: a 4-byte load at the byte %esi,
//     shifted by the bit offset %cl, gives 25 bits at least while %cl is below 8;
//     a code's bits are taken by adding them to %cl, and %esi is moved on by its
//     whole bytes (two instructions, by a table) once or twice a turn, not for
//     each code;
//   - a turn takes two literals where it can (about 10 instructions each), the
//     second from the same load's bits; the room in the input and the window is
//     measured for many turns at once;
//   - the root table decodes a length's extra bits with its code where they fit;
//   - matches of 3 to 16 bytes are copied by a few loads and stores of whole words,
//     chosen by a table of lengths, the longer ones by `rep movsl`; the distance is
//     checked against the bytes made only where the source lies before the
//     window's start.
//
// Registers in the loop:
//   %esi  the input byte the bits go on in      %ecx  the bit offset in it (0 to 31)
//   %edi  where the next byte goes              %ebp  the literal/length table
//   %eax, %ebx, %edx  scratch
// An entry (inflate_fast.h) in a register: %al its op (a literal's byte), %ah its
// bits, the high half its value, 0 for a literal. Pointers are offsets in the data
// segment, which DS and ES both hold.
    .code16

// Offsets in struct inflate_fast (checked in inflate_fast_inline.h).
    .set f_next, 0
    .set f_bit, 4
    .set f_next_most, 8
    .set f_at, 12
    .set f_at_most, 16
    .set f_literals, 20
    .set f_window, 28
    .set f_made_before, 32
    .set f_at_end, 36

    .set op_base, 16
    .set op_end, 32
    .set op_link, 64
    .set distances, 1332 * 4            // the distances' table, behind the literals'
    .set window_size, 32768

// The loop's stack: its locals; then four saved registers, the return address and
// the state.
    .set at_most, 0
    .set next_most, 4
    .set window, 8                      // the window's start
    .set origin, 12                     // `at` less this is the bytes made
    .set window_end, 16
    .set length, 20                     // the match's, as an entry's value: at 22
    .set at_end, 24
    .set code_next, 28                  // where the code began, near the end: %esi
    .set code_bit, 32                   // and %cl
    .set turns, 36                      // turns left before the room is measured again
    .set state, 60

// The next bits into \reg: 32 less %cl of them.
.macro peek reg
    movl (%esi), \reg
    shrl %cl, \reg
.endm

// Moves %esi on by the whole bytes of %ecx, which is left below 8.
.macro advance
    addl %cs:whole_bytes(,%ecx,4), %esi
    andl $7, %ecx
.endm

// The literal/length root table's entry for the next bits into %eax, its bits taken.
.macro literal_entry
    peek %eax
    andl $1023, %eax
    movl (%ebp,%eax,4), %eax
    addb %ah, %cl
.endm

// The next code, stored if it is a root table's literal.
.macro literal
    literal_entry
    cmpl $0x10000, %eax
    jae .Lnot_literal
    stosb %al, %es:(%edi)
.endm

// A turn, from its start: two literals, or up to the first code that is not one.
// The second comes from the same load's bits: after the first, %cl <= 17 leaves 15
// bits in hand, and a root entry takes 10 at most (%cl <= 27).
.macro turn
    decb turns(%esp)
    jz .Lmeasure
    literal
    literal
    jmp .Ladvance_top
.endm

// The next turn, after a match's copy (its own copy of the turn spares a jump).
.macro after_copy
    advance
    turn
.endm

    .text
    .globl vexo_inflate_fast
vexo_inflate_fast:
    pushl %ebp
    pushl %edi
    pushl %esi
    pushl %ebx
    subl $40, %esp
    movl state(%esp), %eax
    movl f_at_most(%eax), %edx
    movl %edx, at_most(%esp)
    movl f_next_most(%eax), %edx
    movl %edx, next_most(%esp)
    movl f_at_end(%eax), %edx
    movl %edx, at_end(%esp)
    movl f_window(%eax), %edx
    movl %edx, window(%esp)
    leal window_size(%edx), %ebx
    movl %ebx, window_end(%esp)
    subl f_made_before(%eax), %edx
    movl %edx, origin(%esp)
    movl f_literals(%eax), %ebp
    movl f_next(%eax), %esi
    movl f_bit(%eax), %ecx
    movb $1, turns(%esp)                // no turn before the room is measured
    movl f_at(%eax), %edi
    cld
    jmp .Ltop

.Ladvance_top:
    advance
.Ltop:                                  // %cl < 8
    turn

// How many turns more the input and the window have room for, at 8 bytes and 259 a
// turn: into `turns`, with this one.
.Lmeasure:
    movl at_most(%esp), %eax
    subl %edi, %eax
    jb .Lnear_end
    movl next_most(%esp), %edx
    subl %esi, %edx
    jb .Lstop
    imull $253, %eax                    // / 259, a little less (the room is below 32 KB)
    shrl $16, %eax
    shrl $3, %edx
    cmpl %edx, %eax
    jb 1f
    movl %edx, %eax
1:  cmpl $253, %eax
    jb 2f
    movl $253, %eax
2:  addb $2, %al                       // the turns after this one, and this one's
    movb %al, turns(%esp)               // count the turn takes away
    turn

// Near the window's or the file's end: a code at a time, a literal or a length whose
// bytes fit, and the full checks for the others.
.Lnear_end:
    movb $1, turns(%esp)                // measured again after this code
    cmpl at_end(%esp), %edi
    jae .Lstop
    cmpl next_most(%esp), %esi
    ja .Lstop
    movl %esi, code_next(%esp)
    movl %ecx, code_bit(%esp)
    literal_entry
    cmpl $0x10000, %eax
    jae 3f
    stosb %al, %es:(%edi)
    jmp .Ladvance_top
3:  cmpb $op_base, %al
    jne 4f
    movl %eax, %edx
    shrl $16, %edx
    addl %edi, %edx
    cmpl at_end(%esp), %edx
    ja 4f
    advance
    jmp .Llength
4:  movl code_next(%esp), %esi          // left to the full checks, from the code on
    movl code_bit(%esp), %ecx
    jmp .Lstop

// An entry that is not a root table's literal, its bits taken.
.Lnot_literal:
    advance
.Lcode:                                 // %cl < 8
    cmpb $op_base, %al
    jne .Lother
.Llength:                               // %eax: an entry whose value is the length; %cl < 8
    movl %eax, length(%esp)
    peek %edx
    andl $255, %edx
    movzbl distances(%ebp,%edx,4), %ebx // the distance entry's op
    addb distances + 1(%ebp,%edx,4), %cl    // and its bits taken: %cl <= 15
.Ldistance_entry:                       // %edx: the entry's index, %ebx its op
    peek %eax                           // 17 bits at least
    testb $op_base, %bl
    jz .Ldistance_other
    andl %cs:masks - 4 * op_base(,%ebx,4), %eax
    leal -op_base(%ecx,%ebx), %ecx      // its extra bits taken: %cl <= 28
    addw distances + 2(%ebp,%edx,4), %ax    // the distance (32,768 at most: no carry)
    movzwl length + 2(%esp), %ebx
    movl %edi, %edx
    subl %eax, %edx                     // the source
    cmpl window(%esp), %edx
    jl .Lbefore                         // (offsets below 64 KB: signed)
// %edx: the source, behind the target; %ebx: the length; %eax: the distance.
    cmpl $4, %eax
    jb .Lnear
    jmpw *%cs:copies(,%ebx,2)
// 4 to 8 bytes: the first four and the last four. The source lies 4 bytes back or
// more, so the last four read only bytes already copied or before the match.
.Lshort:
    movl (%edx), %eax
    movl %eax, (%edi)
    movl -4(%edx,%ebx), %eax
    movl %eax, -4(%edi,%ebx)
    addl %ebx, %edi
    after_copy
.Lthree:
    movw (%edx), %ax
    movw %ax, (%edi)
    movb 2(%edx), %al
    movb %al, 2(%edi)
    addl $3, %edi
    after_copy
// 9 to 16 bytes: the first eight and the last eight, as above.
.Lmid:
    movl (%edx), %eax
    movl %eax, (%edi)
    movl 4(%edx), %eax
    movl %eax, 4(%edi)
    movl -8(%edx,%ebx), %eax
    movl %eax, -8(%edi,%ebx)
    movl -4(%edx,%ebx), %eax
    movl %eax, -4(%edi,%ebx)
    addl %ebx, %edi
    after_copy
// Longer: whole words front to back, then the bytes left.
.Llong:
    pushl %esi
    pushl %ecx
    movl %edx, %esi
    movl %ebx, %ecx
    shrl $2, %ecx
    rep movsl (%esi), %es:(%edi)
    movl %ebx, %ecx
    andl $3, %ecx
    rep movsb (%esi), %es:(%edi)
    popl %ecx
    popl %esi
    jmp .Ladvance_top
// 1 to 3 bytes back, or a source just ahead of the target: byte by byte, front to
// back.
.Lnear:
    pushl %esi
    pushl %ecx
    movl %edx, %esi
    movl %ebx, %ecx
    rep movsb (%esi), %es:(%edi)
    popl %ecx
    popl %esi
    jmp .Ladvance_top

// The source lies before the window's start: in its older history at the window's
// end, unless the distance reaches back beyond the bytes made.
.Lbefore:
    cmpl origin(%esp), %edx
    jl .Lfar
    addl $window_size, %edx
    leal (%edx,%ebx), %eax              // the source's end
    cmpl window_end(%esp), %eax
    ja .Lacross
    subl %ebx, %eax
    subl %edi, %eax                     // how far the source lies ahead of the target
    cmpl %ebx, %eax
    jb .Lnear                           // the copy reads bytes it writes
    jmpw *%cs:copies(,%ebx,2)           // apart from the target: any copy serves
// The source runs past the window's end: byte by byte, on from its start there.
.Lacross:
    pushl %esi
    pushl %ecx
    movl window_end + 8(%esp), %esi
    movl %ebx, %ecx
1:  movb (%edx), %al
    movb %al, (%edi)
    incl %edi
    incl %edx
    cmpl %esi, %edx
    jne 2f
    subl $window_size, %edx
2:  decl %ecx
    jnz 1b
    popl %ecx
    popl %esi
    jmp .Ladvance_top

// A distance entry that is not a base: a subtable's link, or no code. %eax: the bits
// after its root bits.
.Ldistance_other:
    testb $op_link, %bl
    jz .Lbad_code
    andl %cs:masks - 4 * op_link(,%ebx,4), %eax
    movzwl distances + 2(%ebp,%edx,4), %edx     // the subtable's start
    addl %eax, %edx
    advance
    movzbl distances(%ebp,%edx,4), %ebx
    addb distances + 1(%ebp,%edx,4), %cl    // <= 14
    jmp .Ldistance_entry

// A literal/length entry that is not a length without extra bits.
.Lother:                                // %cl < 8
    testb $op_base, %al
    jz .Lnot_length
    movzbl %al, %edx                    // a length with its extra bits to come
    movl %eax, %ebx
    peek %eax
    andl %cs:masks - 4 * op_base(,%edx,4), %eax
    leal -op_base(%ecx,%edx), %ecx
    shrl $16, %ebx
    addl %ebx, %eax
    shll $16, %eax                      // as an entry's value
    advance
    jmp .Llength
.Lnot_length:
    testb $op_link, %al
    jz .Lend_or_bad
    movzbl %al, %edx                    // a subtable's link: its entry for the next bits
    movl %eax, %ebx
    peek %eax
    andl %cs:masks - 4 * op_link(,%edx,4), %eax
    shrl $16, %ebx
    addl %ebx, %eax
    movl (%ebp,%eax,4), %eax
    addb %ah, %cl                       // <= 12
    cmpl $0x10000, %eax
    jae .Lnot_literal
    stosb %al, %es:(%edi)
    jmp .Ladvance_top
.Lend_or_bad:
    cmpb $op_end, %al
    jne .Lbad_code
    movl $1, %eax
    jmp .Lout
.Lbad_code:
    movl $-12, %eax
    jmp .Lout
.Lfar:
    movl $-38, %eax
    jmp .Lout
.Lstop:
    xorl %eax, %eax
.Lout:
    advance
    movl state(%esp), %edx
    movl %esi, f_next(%edx)
    movl %ecx, f_bit(%edx)
    movl %edi, f_at(%edx)
    addl $40, %esp
    popl %ebx
    popl %esi
    popl %edi
    popl %ebp
    retl

// The copy for each length of a match (0 to 2 never come).
    .p2align 1
copies:
    .short .Lthree, .Lthree, .Lthree, .Lthree
    .rept 5
    .short .Lshort
    .endr
    .rept 8
    .short .Lmid
    .endr
    .rept 258 - 16
    .short .Llong
    .endr

// whole_bytes[n]: n / 8, for the bit offsets up to 31.
    .p2align 2
whole_bytes:
    .long 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1
    .long 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3

// masks[n]: the lowest n bits. In the code segment: the data segment has no room.
    .p2align 2
masks:
    .long 0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767

// No executable stack wanted (the DOS link drops the note).
    .section .note.GNU-stack, "", @progbits
