// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// CRITERR.COM: the DOSBox tests' failing drive. DOSBox raises no critical errors of
// its own; this resident program raises them for the INT 21h calls on one drive, the
// way DOS does for a drive that is not ready or a disk that is write-protected, and
// then acts on the critical-error handler's answer as DOS does.
//
//   CRITERR d N [fn [n]]  drive d is not ready: every call on it meets error 2
//   CRITERR d W [fn]   the disk in drive d is write-protected: the calls that write
//                      on it meet error 0
// With fn (two hex digits, an INT 21h function) the drive works until the first call
// of that function on it; from that call on the errors come. With n as well (two hex
// digits) only that many calls meet them: then the drive is ready again, as when a
// disk has been put in.
//
// Calls on the drive: by path in DS:DX (39h-3Dh, 41h, 43h, 4Eh, 56h, 5Bh), with "d:"
// or without a drive while d is current; by drive in DL (36h, 47h; 0 the current
// drive); by handle in BX (3Eh-40h, 42h, 57h) on a handle that 3Ch, 3Dh or 5Bh opened
// there. The writing ones: 39h, 3Ah, 3Ch, 40h, 41h, 4301h, 56h, 5Bh.
//
// The error is raised as DOS raises it: the caller's registers pushed as DOS keeps
// them (AX on top, ES deepest, the INT 21h return frame below), then INT 24h with AH
// the flags (bit 0 write, bits 1-2 the area, Fail, Retry and Ignore allowed), AL the
// drive (0 is A), DI the error code, BP:SI a block device's header. The answer:
//   0 Ignore  the call goes on to DOS as if nothing had happened
//   1 Retry   the error is raised again
//   2 Abort   the program is ended (function 4Ch)
//   3 Fail    the call returns with carry set and AX = 83 (fail on INT 24h)
//
// It also puts a stand-in for the shell's handler on INT 24h, as the programs started
// afterwards inherit it: DOS's message through the BIOS ("Not ready reading drive D" or
// "Write protect error writing drive D", then "Abort, Retry, Fail?") and the answer
// Fail, what a user at the prompt would most likely press. A program that installs no
// handler of its own gets that message over its screen.
    .code16
    .text
    .globl _start
_start:                         // loaded at CS:0100h
    jmp main

old21:      .word 0, 0          // DOS: offset, segment
drive:      .byte 0             // the failing drive, 0 is A
kind:       .byte 'N'           // 'N' not ready, 'W' write-protected
trigger:    .byte 0             // the function the errors start at
armed:      .byte 0             // 1 once they have started
left:       .byte 0             // calls still to meet them (0: all)
spent:      .byte 0             // 1 once those have met them
handles:    .word 0             // bit n: handle n is open on the drive
call_ax:    .word 0             // AX of the call being looked at
answer:     .byte 0             // the critical-error handler's
device:     .word 0xFFFF, 0xFFFF, 0x0000, 0, 0  // a block device's header: next, attributes
            .byte 1, 0, 0, 0, 0, 0, 0, 0

    .set psp_int24, 0x12        // the PSP's copy of the INT 24h vector
    .set error_fail, 83         // DOS's error code of a failed call

handler21:
    movw %ax, %cs:call_ax
    pushw %ax
    call classify               // AL: 0 not on the drive, 1 reading, 2 writing
    cmpb $0, %al
    je pass
    call check_trigger
    cmpb $0, %cs:armed
    je track
    cmpb $'N', %cs:kind
    je raise
    cmpb $2, %al
    je raise
track:                          // the call goes to DOS; handles opened there are noted
    popw %ax
    pushfw
    lcallw *%cs:old21
    jc 1f
    pushfw                      // DOS's flags, which note_handle's compares would change
    call note_handle
    popfw
1:  sti                         // the caller's flags give way to DOS's
    lretw $2
pass:
    popw %ax
    ljmpw *%cs:old21

// The critical error, as DOS raises it, and DOS's action on the answer.
raise:
    cmpb $0, %cs:left
    je 5f
    decb %cs:left
    jnz 5f
    movb $0, %cs:armed          // this call is the last to meet them
    movb $1, %cs:spent
5:  popw %ax
    pushw %es
    pushw %ds
    pushw %bp
    pushw %di
    pushw %si
    pushw %dx
    pushw %cx
    pushw %bx
    pushw %ax
1:  movb %cs:drive, %al
    movb $0x38 | (3 << 1), %ah  // Fail, Retry, Ignore allowed; the data area
    cmpb $'W', %cs:kind
    jne 2f
    orb $1, %ah                 // a write
2:  movw $0, %di                // write-protected
    cmpb $'W', %cs:kind
    je 3f
    movw $2, %di                // not ready
3:  movw %cs, %bp
    movw $device, %si
    int $0x24
    cmpb $1, %al
    je 1b                       // Retry: the same error again
    cmpb $2, %al
    je abort
    movb %al, %cs:answer
    popw %ax
    popw %bx
    popw %cx
    popw %dx
    popw %si
    popw %di
    popw %bp
    popw %ds
    popw %es
    cmpb $3, %cs:answer
    jne 4f
    movw $error_fail, %ax       // Fail
    stc
    sti
    lretw $2
4:  movw %cs:call_ax, %ax       // Ignore: on to DOS
    ljmpw *%cs:old21
abort:
    movw $0x4C00, %ax
    int $0x21

// AL: whether the call (AX in call_ax, the caller's other registers) is on the drive,
// 1 reading, 2 writing, 0 not. Keeps every register but AX.
classify:
    movb %cs:call_ax + 1, %al
    cmpb $0x36, %al
    je by_number
    cmpb $0x47, %al
    je by_number
    cmpb $0x3E, %al
    je by_handle
    cmpb $0x3F, %al
    je by_handle
    cmpb $0x40, %al
    je by_handle
    cmpb $0x42, %al
    je by_handle
    cmpb $0x57, %al
    je by_handle
    cmpb $0x39, %al
    jb no
    cmpb $0x3D, %al
    jbe by_path
    cmpb $0x41, %al
    je by_path
    cmpb $0x43, %al
    je by_path
    cmpb $0x4E, %al
    je by_path
    cmpb $0x56, %al
    je by_path
    cmpb $0x5B, %al
    je by_path
no: xorb %al, %al
    ret
by_number:                      // DL: 0 the current drive, 1 is A
    movb %dl, %al
    cmpb $0, %al
    jne 1f
    call current_drive
    incb %al
1:  decb %al
    jmp on_drive
by_handle:
    pushw %cx
    movw %bx, %cx
    movb $0, %al
    cmpw $16, %cx
    jae 1f
    movw %cs:handles, %ax
    shrw %cl, %ax
    andb $1, %al
1:  popw %cx
    cmpb $0, %al
    je no
    jmp reads_or_writes
by_path:                        // DS:DX: "d:..." or a path on the current drive
    pushw %si
    movw %dx, %si
    cmpb $':', 1(%si)
    jne 1f
    movb (%si), %al
    andb $0xDF, %al             // upper case
    subb $'A', %al
    popw %si
    jmp on_drive
1:  popw %si
    call current_drive
on_drive:
    cmpb %cs:drive, %al
    jne no
reads_or_writes:
    movw %cs:call_ax, %ax
    cmpb $0x40, %ah
    je writes
    cmpb $0x39, %ah
    je writes
    cmpb $0x3A, %ah
    je writes
    cmpb $0x3C, %ah
    je writes
    cmpb $0x41, %ah
    je writes
    cmpb $0x56, %ah
    je writes
    cmpb $0x5B, %ah
    je writes
    cmpw $0x4301, %ax
    je writes
    movb $1, %al
    ret
writes:
    movb $2, %al
    ret

// AL: the current drive (INT 21h 19h, past our own hook). Keeps the other registers.
current_drive:
    pushw %bx
    movb %ah, %bh
    movb $0x19, %ah
    pushfw
    lcallw *%cs:old21
    movb %bh, %ah
    popw %bx
    ret

// Arms the errors at the first call of the trigger function on the drive.
check_trigger:
    cmpb $0, %cs:spent
    jne 2f
    cmpb $0, %cs:trigger
    je 1f
    pushw %ax
    movb %cs:call_ax + 1, %al
    cmpb %cs:trigger, %al
    popw %ax
    jne 2f
1:  movb $1, %cs:armed
2:  ret

// After a call on the drive that DOS carried out (carry clear, AX its result): a
// handle that 3Ch, 3Dh or 5Bh opened is noted, one that 3Eh closed is forgotten.
note_handle:
    pushw %ax
    pushw %cx
    pushw %dx
    movb %cs:call_ax + 1, %dl
    movw %ax, %cx               // a new handle
    cmpb $0x3E, %dl
    jne 1f
    movw %bx, %cx               // the closed one
1:  cmpw $16, %cx
    jae 3f
    movw $1, %ax
    shlw %cl, %ax
    cmpb $0x3E, %dl
    je 2f
    cmpb $0x3C, %dl
    je 4f
    cmpb $0x3D, %dl
    je 4f
    cmpb $0x5B, %dl
    jne 3f
4:  orw %ax, %cs:handles
    jmp 3f
2:  notw %ax
    andw %ax, %cs:handles
3:  popw %dx
    popw %cx
    popw %ax
    ret

// The stand-in for the shell's handler: DOS's message through the BIOS, then Fail.
handler24:
    pushw %ax
    pushw %bx
    pushw %si
    pushw %ds
    pushw %cs
    popw %ds
    addb $'A', %al
    movb %al, message_drive
    movb %al, protect_drive
    movw $not_ready, %si
    cmpw $0, %di
    jne 1f
    movw $write_protect, %si
1:  lodsb
    cmpb $0, %al
    je 2f
    movb $0x0E, %ah
    movw $7, %bx
    int $0x10
    jmp 1b
2:  popw %ds
    popw %si
    popw %bx
    popw %ax
    movb $3, %al
    iret

not_ready:  .ascii "\r\nNot ready reading drive "
message_drive: .ascii "D\r\nAbort, Retry, Fail?"
            .byte 0
write_protect: .ascii "\r\nWrite protect error writing drive "
protect_drive: .ascii "D\r\nAbort, Retry, Fail?"
            .byte 0
resident_end:

// AL: the value of hex digit AL; carry set when it is none.
// The next word of the command tail at SI, two hex digits, into the byte at DI:
// ZF set (nothing stored) at the tail's end, carry set for anything but two digits.
hex_byte:
1:  lodsb
    cmpb $' ', %al
    je 1b
    cmpb $'\r', %al
    je 2f
    call hex_digit
    jc 3f
    movb %al, %bl
    lodsb
    call hex_digit
    jc 3f
    shlb $4, %bl
    orb %al, %bl
    movb %bl, (%di)
    orb $1, %al                 // ZF clear
    clc
    ret
2:  cmpb %al, %al               // ZF set, carry clear
    ret
3:  ret

hex_digit:
    andb $0xDF, %al             // letters to upper case; digits lose bit 5
    subb $0x10, %al             // '0'-'9' (30h-39h, now 10h-19h) to 0-9
    cmpb $10, %al
    jb 1f
    subb $0x27, %al             // 'A'-'F' (41h-46h, now 31h-36h) to 10-15
    cmpb $10, %al
    jb 2f
    cmpb $16, %al
    jae 2f
1:  clc
    ret
2:  stc
    ret

usage:      .ascii "usage: CRITERR drive N|W [function [calls]]\r\n$"

main:
    movw $0x81, %si             // the command tail: " d K [fn]"
1:  lodsb
    cmpb $' ', %al
    je 1b
    andb $0xDF, %al
    subb $'A', %al
    cmpb $26, %al
    jae bad
    movb %al, drive
2:  lodsb
    cmpb $' ', %al
    je 2b
    andb $0xDF, %al
    cmpb $'N', %al
    je 3f
    cmpb $'W', %al
    jne bad
3:  movb %al, kind
    movw $trigger, %di          // then fn, then n, each optional
    call hex_byte
    jc bad
    jz install
    movw $left, %di
    call hex_byte
    jc bad
install:
    movw $0x3521, %ax
    int $0x21
    movw %bx, old21
    movw %es, old21 + 2
    movw $0x2521, %ax
    movw $handler21, %dx
    int $0x21
    movw $0x2524, %ax
    movw $handler24, %dx
    int $0x21
    // DOS puts back the INT 24h vector of the PSP when a program ends, even one that
    // stays resident: the stand-in goes there too.
    movw $handler24, psp_int24
    movw %cs, psp_int24 + 2
    movw $((resident_end - _start + 0x100 + 15) / 16), %dx  // paragraphs from the PSP
    movw $0x3100, %ax
    int $0x21
bad:
    movb $0x09, %ah
    movw $usage, %dx
    int $0x21
    movw $0x4C01, %ax
    int $0x21
