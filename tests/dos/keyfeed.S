// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// KEYFEED.COM: the DOSBox tests' typist. A resident program that types keys from a
// script into the BIOS keyboard buffer, only when the program under test asks for
// one, and saves the text screen each time it reads a key.
//
//   KEYFEED        loads C:\KEYS.BIN and stays resident
//   KEYFEED B      the same, with DOS's BREAK=ON: a break is looked for at every call
//   KEYFEED D      saves the screen once more, e.g. after the program
//
// C:\KEYS.BIN holds 4-byte entries: the BIOS key word (scan code high, character low),
// then a word `ahead`. With ahead = FFFFh the key is typed when the program reads one
// (INT 16h 00h, 10h). Otherwise it is typed ahead: below 8000h, the key-status calls
// (INT 16h 01h, 11h and DOS's INT 21h 0Bh) find no key `ahead` times, then the key is
// typed just before the next of them looks; 8000h + n, it is typed just before the
// program's write call (INT 21h 40h) after n of them. The BIOS and DOS answer every
// call from the buffer themselves, so keys come out in the script's order. With the
// script used up, reads get Esc. With ahead = FFFDh the key is typed when the program
// reads one and C:\GO.TXT exists, which KEYFEED deletes: the test on the host has then
// done what a user does before that key (changed a disk). A key that the program takes out of the buffer by
// itself counts as read.
//
// Breaks, as the BIOS and DOS deliver them: key word 0000h is Ctrl-Break, put in the
// buffer with INT 1Bh raised as the BIOS does, on which KEYFEED, in DOS's place, sets
// DOS's break flag; key word FFFFh (typed ahead only) sets the flag alone, nothing in
// the buffer; Ctrl-C is character 3. DOSBox 0.74 looks for no breaks, and its INT 23h
// vector (INT 20h in the shell's PSP) hangs DOSBox when raised from a program, so
// KEYFEED does DOS's part: at the console status call (INT 21h 0Bh), and with BREAK=ON
// at every call, the break flag or a Ctrl-C at the head of the buffer (which is read
// out) is a break. Then INT 23h is raised as DOS raises it: the program's handler is
// called, and the call made again when it returns with IRET (or RETF with carry
// clear), the program ended with exit code 0 on RETF with carry set; the shell's
// handler, which DOS's default stands for, ends the program with 0 at once. Before
// either, DOS's echo: "^C" and a new line at the cursor. The BIOS status calls, like
// the BIOS itself, report a Ctrl-C as a key.
//
// Each read first appends a 4096-byte record to C:\SCREENS.BIN:
//   0    4000 bytes of text memory (80 x 25 cells, character then attribute): B000:0000
//        in video mode 7 (monochrome), else B800:0000
//   4000 cursor column, row (0-based, page 0)   4002 cursor shape word (start, end)
//   4004 function (AH) of the call              4006 script entry index, FFFFh if none
//                                                      (FFFEh: KEYFEED D's record)
//   4008 caller's SS, 4010 caller's SP       4012 BIOS timer ticks (dword, 18.2 a second)
//   4016 video mode, 4017 columns (INT 10h 0Fh)
//   4018 DOS's break flag (1: a break DOS has yet to report)
//   4020 key words waiting in the BIOS buffer    4022 the first of them (0 if none)
// The rest is zero. Other INT 16h and INT 21h functions go to the BIOS and DOS.
    .code16
    .text
    .globl _start
_start:                         // loaded at CS:0100h
    jmp main

old16:      .word 0, 0          // the BIOS key service: offset, segment
old21:      .word 0, 0          // DOS
saved_ss:   .word 0
saved_sp:   .word 0
request:    .word 0             // AX of the current call
result:     .word 0             // 1 when DOS's look found a break
busy:       .byte 0             // 1 while KEYFEED's own code runs (its DOS calls pass)
break_on:   .byte 0             // BREAK=ON: DOS looks for a break at every call
dos_break:  .byte 0             // DOS's break flag, set by Ctrl-Break (INT 1Bh)
shell23:    .word 0, 0          // the shell's INT 23h, DOS's default handling
break_vector: .word 0, 0        // the INT 23h being raised
break_sp:   .word 0             // SP before it was raised
break_flags: .word 0            // the flags it returned
count:      .word 0             // script entries
next:       .word 0             // next entry to hand out
polls:      .word 0             // status calls that found no key for that entry
queued:     .byte 0             // 1 once that entry is in the BIOS keyboard buffer
keys_name:  .asciz "C:\\KEYS.BIN"
screens_name: .asciz "C:\\SCREENS.BIN"
record_tail: .space 96          // bytes 4000 to 4095 of a screen record

// BIOS data (segment 40h): keyboard buffer head and tail, the buffer's bounds.
    .set kb_head, 0x1A
    .set kb_tail, 0x1C
    .set kb_start, 0x80
    .set kb_end, 0x82

// Runs the handler body `body` on our own stack with DS = ES = CS, all registers kept.
.macro on_own_stack body
    cli
    movw %ax, %cs:request
    movw %ss, %cs:saved_ss
    movw %sp, %cs:saved_sp
    movw %cs, %ax
    movw %ax, %ss
    movw $stack_top, %sp
    sti
    pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    movb $1, busy
    call \body
    movb $0, busy
    popw %es
    popw %ds
    popal
    cli
    movw %cs:saved_ss, %ss
    movw %cs:saved_sp, %sp
    sti
    movw %cs:request, %ax       // pushal saw AX after the stack switch
.endm

handler16:
    cmpb $0x10, %ah
    je read
    cmpb $0x00, %ah
    je read
    cmpb $0x11, %ah
    je status
    cmpb $0x01, %ah
    je status
    cmpb $0xFE, %ah
    je dump_now
    ljmp *%cs:old16

// The key is put into the buffer first; the BIOS then reads it out.
read:
    on_own_stack take_key
    ljmp *%cs:old16

status:
    on_own_stack poll_key
    ljmp *%cs:old16

dump_now:
    on_own_stack dump_final
    iret

handler21:
    cmpb $0, %cs:busy
    jne 1f
    on_own_stack dos_entry
    cmpw $0, %cs:result
    jne raise_break
1:  ljmp *%cs:old21

handler1b:                      // DOS's Ctrl-Break handler: DOS's break flag
    movb $1, %cs:dos_break
    iret

// A break found: INT 23h as DOS raises it, with the caller's registers and its INT 21h
// frame on the stack.
raise_break:
    pushw %ds
    pushw %ax
    xorw %ax, %ax
    movw %ax, %ds
    movw 0x8C, %ax
    movw %ax, %cs:break_vector
    movw 0x8E, %ax
    movw %ax, %cs:break_vector + 2
    popw %ax
    popw %ds
    pushw %ax
    movw %cs:break_vector, %ax
    cmpw %cs:shell23, %ax
    jne 1f
    movw %cs:break_vector + 2, %ax
    cmpw %cs:shell23 + 2, %ax
    jne 1f
    popw %ax
    jmp 3f                      // the shell's: DOS's default, the program ends
1:  popw %ax
    movw %sp, %cs:break_sp
    clc
    pushfw
    lcallw *%cs:break_vector
    pushfw
    popw %cs:break_flags
    cmpw %sp, %cs:break_sp
    je 2f                       // IRET or RETF 2: the call is made again
    addw $2, %sp                // RETF: DOS drops the flags word
    testw $1, %cs:break_flags
    jnz 3f
2:  jmp handler21
3:  movw $0x4C00, %ax
    int $0x21

// An INT 21h call: types a key due at a write call; then DOS's look for a break, at
// the console status call (a status call, too) and with BREAK=ON at every call.
dos_entry:
    movw $0, result
    cmpb $0x40, request + 1
    jne 1f
    call write_poll
1:  cmpb $0x0B, request + 1
    jne 2f
    call poll_key
    jmp 3f
2:  cmpb $0, break_on
    je 4f
3:  call break_check
4:  ret

// DOS's look: its break flag, or a Ctrl-C at the head of the buffer, read out. A
// break found is echoed.
break_check:
    cmpb $0, dos_break
    je 1f
    movb $0, dos_break
    jmp 3f
1:  call head_key
    cmpb $3, %al
    jne 2f
    call eat_key
3:  movw $1, result
    call echo_break
2:  ret

// DOS's echo of a break it reports, before it raises INT 23h: "^C" and a new line at
// the cursor, by the BIOS's teletype output as DOS's console output reaches it.
echo_break:
    movw $break_echo, %si
1:  lodsb
    testb %al, %al
    jz 2f
    movb $0x0E, %ah
    xorw %bx, %bx               // page 0
    int $0x10
    jmp 1b
2:  ret
break_echo: .asciz "^C\r\n"

// Read: save the screen, then type the next key unless it is in the buffer already
// (Esc once the script is used up).
take_key:
    call sync
    movw next, %ax
    cmpw count, %ax
    jb 1f
    movw $0xFFFF, %ax
1:  call save_screen
    movw next, %bx
    cmpw count, %bx
    jae 3f
    cmpb $0, queued
    jne 2f
    shlw $2, %bx
    cmpw $0xFFFD, script+2(%bx)
    jne 4f
    call wait_for_go
4:  movw script(%bx), %ax
    call type_key
2:  call advance
    ret
3:  movw $0x011B, %ax
    call type_key
    ret

// Waits until the host has put C:\GO.TXT there, and deletes it. BX is kept.
wait_for_go:
    movw $go_name, %dx
    movb $0x41, %ah
    int $0x21
    jc wait_for_go
    ret
go_name: .asciz "C:\\GO.TXT"

// A status call: counts it against the next key if that one is typed ahead, and
// once its polls are spent types it, so that this call finds it.
poll_key:
    call sync
    movw next, %bx
    cmpw count, %bx
    jae 1f
    cmpb $0, queued
    jne 1f
    shlw $2, %bx
    movw script+2(%bx), %ax
    cmpw $0xFFFF, %ax
    je 1f
    testw $0x8000, %ax
    jnz 1f
    cmpw %ax, polls
    jae 2f
    incw polls
    jmp 1f
2:  movw script(%bx), %ax
    call type_key
1:  ret

// A write call: counts it against the next key if that one is typed ahead by writes,
// and once its count is spent types it, before this call reaches DOS.
write_poll:
    call sync
    movw next, %bx
    cmpw count, %bx
    jae 1f
    cmpb $0, queued
    jne 1f
    shlw $2, %bx
    movw script+2(%bx), %ax
    cmpw $0xFFFF, %ax
    je 1f
    testw $0x8000, %ax
    jz 1f
    cmpw $0xFFFD, %ax           // typed at a read, once the host says so
    je 1f
    andw $0x7FFF, %ax
    cmpw %ax, polls
    jae 2f
    incw polls
    jmp 1f
2:  movw script(%bx), %ax
    call type_key
1:  ret

// A typed key that has left the buffer without a read took the program out itself
// (the installer takes break keys out in place): on to the entry after it.
sync:
    cmpb $0, queued
    je 1f
    pushw %es
    movw $0x40, %ax
    movw %ax, %es
    movw %es:kb_head, %ax
    cmpw %es:kb_tail, %ax
    popw %es
    jne 1f
    call advance
1:  ret

// The script's next key has left the buffer: on to the entry after it.
advance:
    incw next
    movw $0, polls
    movb $0, queued
    ret

// Appends key word AX to the BIOS keyboard buffer, noting that the next entry is there;
// for 0000h (Ctrl-Break) raises INT 1Bh as the BIOS does. FFFFh sets DOS's break flag
// alone, and the entry is done.
type_key:
    cmpw $0xFFFF, %ax
    jne 1f
    movb $1, dos_break
    call advance
    ret
1:  pushw %es
    movw $0x40, %bx
    movw %bx, %es
    movw %es:kb_tail, %bx
    movw %ax, %es:(%bx)
    call buffer_step
    movw %bx, %es:kb_tail
    popw %es
    movb $1, queued
    testw %ax, %ax
    jnz 2f
    int $0x1B
2:  ret

// AX: the key word at the head of the BIOS keyboard buffer, 0 when it is empty.
head_key:
    pushw %es
    movw $0x40, %ax
    movw %ax, %es
    movw %es:kb_head, %bx
    xorw %ax, %ax
    cmpw %es:kb_tail, %bx
    je 1f
    movw %es:(%bx), %ax
1:  popw %es
    ret

// Removes the key at the head of the BIOS keyboard buffer (the next entry's).
eat_key:
    pushw %es
    movw $0x40, %bx
    movw %bx, %es
    movw %es:kb_head, %bx
    call buffer_step
    movw %bx, %es:kb_head
    popw %es
    call advance
    ret

// BX: the buffer offset after BX, wrapping at the buffer's end; ES: BIOS data.
buffer_step:
    addw $2, %bx
    cmpw %es:kb_end, %bx
    jb 1f
    movw %es:kb_start, %bx
1:  ret

// CX: the key words in the BIOS buffer; AX: the first of them, 0 if none.
waiting_keys:
    pushw %es
    movw $0x40, %bx
    movw %bx, %es
    xorw %cx, %cx
    call head_key
    movw %es:kb_head, %bx
1:  cmpw %es:kb_tail, %bx
    je 2f
    incw %cx
    call buffer_step
    jmp 1b
2:  popw %es
    ret

dump_final:
    movw $0xFFFE, %ax
    call save_screen
    ret

// Appends one screen record; AX: the script entry index to note.
save_screen:
    movw %ax, record_tail + 6
    movw request, %ax
    movb %ah, record_tail + 4
    movb $0, record_tail + 5
    movw saved_ss, %ax
    movw %ax, record_tail + 8
    movw saved_sp, %ax
    movw %ax, record_tail + 10
    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    movw 0x6C, %cx              // timer ticks since midnight
    movw 0x6E, %dx
    movw 0x50, %ax              // page 0 cursor: column, row
    movw 0x60, %bx              // cursor shape
    popw %ds
    movw %cx, record_tail + 12
    movw %dx, record_tail + 14
    movw %ax, record_tail
    movw %bx, record_tail + 2
    movb dos_break, %al
    movb %al, record_tail + 18
    call waiting_keys
    movw %cx, record_tail + 20
    movw %ax, record_tail + 22
    movb $0x0F, %ah             // video mode and columns
    int $0x10
    andb $0x7F, %al
    movw %ax, record_tail + 16
    movw $0xB800, %si           // where its text memory is
    cmpb $7, %al
    jne 3f
    movw $0xB000, %si
3:
    movw $0x3D01, %ax           // open for writing, or create
    movw $screens_name, %dx
    int $0x21
    jnc 1f
    movb $0x3C, %ah
    xorw %cx, %cx
    int $0x21
    jc 2f
1:  movw %ax, %bx
    movw $0x4202, %ax           // to the end
    xorw %cx, %cx
    xorw %dx, %dx
    int $0x21
    pushw %ds
    movw %si, %ds
    xorw %dx, %dx
    movw $4000, %cx
    movb $0x40, %ah
    int $0x21
    popw %ds
    movw $record_tail, %dx
    movw $96, %cx
    movb $0x40, %ah
    int $0x21
    movb $0x3E, %ah
    int $0x21
2:  ret

script:     .space 2048         // up to 512 entries
            .space 512
stack_top:
resident_end:

main:
    movw $0x81, %si             // the parameter's first letter
    movzbw 0x80, %cx
0:  jcxz 1f
    lodsb
    decw %cx
    cmpb $' ', %al
    je 0b
    andb $0xDF, %al             // upper case
    cmpb $'B', %al
    jne 4f
    movb $1, break_on
    jmp 1f
4:  movb $0xFE, %ah             // D: save the screen once and end
    int $0x16
    movw $0x4C00, %ax
    int $0x21
1:  movw $0x3D00, %ax
    movw $keys_name, %dx
    int $0x21
    jc 2f
    movw %ax, %bx
    movb $0x3F, %ah
    movw $script, %dx
    movw $2048, %cx
    int $0x21
    jc 3f
    shrw $2, %ax
    movw %ax, count
3:  movb $0x3E, %ah
    int $0x21
2:
    movw $0x3523, %ax           // the shell's break handler
    int $0x21
    movw %bx, shell23
    movw %es, shell23 + 2
    movw $0x251B, %ax           // DOS's Ctrl-Break handler, in DOS's place
    movw $handler1b, %dx
    int $0x21
    movw $0x3516, %ax
    int $0x21
    movw %bx, old16
    movw %es, old16 + 2
    movw $0x2516, %ax
    movw $handler16, %dx
    int $0x21
    movw $0x3521, %ax
    int $0x21
    movw %bx, old21
    movw %es, old21 + 2
    movw $0x2521, %ax
    movw $handler21, %dx
    int $0x21
    movw $((resident_end - _start + 0x100 + 15) / 16), %dx  // paragraphs from the PSP
    movw $0x3100, %ax
    int $0x21
