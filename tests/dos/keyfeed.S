// KEYFEED.COM: the DOSBox tests' typist. A resident program that types keys from a
// script into the BIOS keyboard buffer, only when the program under test asks for
// one, and saves the text screen each time it reads a key.
//
//   KEYFEED        loads C:\KEYS.BIN and stays resident
//   KEYFEED D      (any parameter) saves the screen once more, e.g. after the program
//
// C:\KEYS.BIN holds 4-byte entries: the BIOS key word (scan code high, character low),
// then a word `ahead`. With ahead = FFFFh the key is typed when the program reads one
// (INT 16h 00h, 10h). Otherwise it is typed ahead: the key-status calls (INT 16h 01h,
// 11h and DOS's INT 21h 0Bh) find no key `ahead` times, then the key is typed just
// before the next of them looks. The BIOS and DOS answer every call from the buffer
// themselves, so keys come out in the script's order. With the script used up, reads
// get Esc.
//
// DOSBox 0.74's INT 21h 0Bh reports a waiting Ctrl-C like any other key, and its INT
// 23h vector (INT 20h in the shell's PSP) hangs DOSBox when raised from a program. So
// KEYFEED does DOS's part of 0Bh: a Ctrl-C (character 3) at the head of the buffer
// when 0Bh looks is eaten and the program is ended the way DOS's default Ctrl-C
// handling ends it, by function 4Ch with exit code 0 (DOS's "^C" echo left out).
// The BIOS status calls, like the BIOS itself, report a Ctrl-C as a key.
//
// Each read first appends a 4096-byte record to C:\SCREENS.BIN:
//   0    4000 bytes of text memory (80 x 25 cells, character then attribute): B000:0000
//        in video mode 7 (monochrome), else B800:0000
//   4000 cursor column, row (0-based, page 0)   4002 cursor shape word (start, end)
//   4004 function (AH) of the call              4006 script entry index, FFFFh if none
//   4008 caller's SS, 4010 caller's SP       4012 BIOS timer ticks (dword, 18.2 a second)
//   4016 video mode, 4017 columns (INT 10h 0Fh)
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
result:     .word 0             // 0Bh: 1 when a Ctrl-C ends the program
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
    call \body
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
    cmpb $0x0B, %ah
    je dos_status
    ljmp *%cs:old21

dos_status:
    on_own_stack dos_poll
    cmpw $0, %cs:result
    jne break_out
    ljmp *%cs:old21
// The caller's PSP is the current one: DOS ends the caller.
break_out:
    movw $0x4C00, %ax
    int $0x21

// Read: save the screen, then type the next key unless it is in the buffer already
// (Esc once the script is used up).
take_key:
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
    movw script(%bx), %ax
    call type_key
2:  call advance
    ret
3:  movw $0x011B, %ax
    call type_key
    ret

// A status call: counts it against the next key if that one is typed ahead, and
// once its polls are spent types it, so that this call finds it.
poll_key:
    movw next, %bx
    cmpw count, %bx
    jae 1f
    cmpb $0, queued
    jne 1f
    shlw $2, %bx
    movw script+2(%bx), %ax
    cmpw $0xFFFF, %ax
    je 1f
    cmpw %ax, polls
    jae 2f
    incw polls
    jmp 1f
2:  movw script(%bx), %ax
    call type_key
1:  ret

// 0Bh: a status call, and DOS's Ctrl-C check: a Ctrl-C at the head of the buffer is
// eaten and `result` set.
dos_poll:
    movw $0, result
    call poll_key
    call head_key
    cmpb $3, %al
    jne 1f
    call eat_key
    movw $1, result
1:  ret

// The script's next key has left the buffer: on to the entry after it.
advance:
    incw next
    movw $0, polls
    movb $0, queued
    ret

// Appends key word AX to the BIOS keyboard buffer, noting that the next entry is there.
type_key:
    pushw %es
    movw $0x40, %bx
    movw %bx, %es
    movw %es:kb_tail, %bx
    movw %ax, %es:(%bx)
    call buffer_step
    movw %bx, %es:kb_tail
    popw %es
    movb $1, queued
    ret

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
    cmpb $0, 0x80               // a parameter: save the screen once and end
    je 1f
    movb $0xFE, %ah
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
2:  movw $0x3516, %ax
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
