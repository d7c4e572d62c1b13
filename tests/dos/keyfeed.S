// KEYFEED.COM: the DOSBox tests' typist. A resident program that answers the BIOS
// key service (INT 16h) from a script, so that keys reach the program under test
// only when it asks for one, and saves the text screen each time it reads a key.
//
//   KEYFEED        loads C:\KEYS.BIN and stays resident
//   KEYFEED D      (any parameter) saves the screen once more, e.g. after the program
//
// C:\KEYS.BIN holds 4-byte entries: the BIOS key word (scan code high, character low),
// then a word `ahead`. With ahead = FFFFh the key is typed when the program waits for
// one: the status functions (01h, 11h) report no key. Otherwise it is typed ahead:
// the status functions report no key `ahead` times, then report it waiting.
// A read (00h, 10h) takes the next key either way. With the script used up, reads
// get Esc and status calls report no key.
//
// Each read first appends a 4096-byte record to C:\SCREENS.BIN:
//   0    4000 bytes of B800:0000 (80 x 25 cells, character then attribute)
//   4000 cursor column, row (0-based, page 0)   4002 cursor shape word (start, end)
//   4004 function (AH) of the call              4006 script entry index, FFFFh if none
//   4008 caller's SS, 4010 caller's SP       4012 BIOS timer ticks (dword, 18.2 a second)
// The rest is zero. Other INT 16h functions go to the BIOS.
    .code16
    .text
    .globl _start
_start:                         // loaded at CS:0100h
    jmp main

old16:      .word 0, 0          // the BIOS handler: offset, segment
saved_ss:   .word 0
saved_sp:   .word 0
request:    .word 0             // AX of the current call
result:     .word 0             // AX handed back
count:      .word 0             // script entries
next:       .word 0             // next entry to hand out
polls:      .word 0             // status calls that reported no key for that entry
keys_name:  .asciz "C:\\KEYS.BIN"
screens_name: .asciz "C:\\SCREENS.BIN"
record_tail: .space 96          // bytes 4000 to 4095 of a screen record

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
.endm

handler:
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

read:
    on_own_stack take_key
    movw %cs:result, %ax
    iret

status:
    on_own_stack peek_key
    movw %cs:result, %ax
    testw %ax, %ax              // ZF set: no key
    lret $2                     // our flags, not the caller's

dump_now:
    on_own_stack dump_final
    iret

// Read: save the screen, then hand out the next key (Esc once the script is used up).
take_key:
    movw next, %ax
    cmpw count, %ax
    jb 1f
    movw $0xFFFF, %ax
1:  call save_screen
    movw $0x011B, result
    movw next, %bx
    cmpw count, %bx
    jae 2f
    shlw $2, %bx
    movw script(%bx), %ax
    movw %ax, result
    incw next
    movw $0, polls
2:  ret

// Status: the next key's word if it is typed ahead and its polls are spent, else 0.
peek_key:
    movw $0, result
    movw next, %bx
    cmpw count, %bx
    jae 1f
    shlw $2, %bx
    movw script+2(%bx), %ax
    cmpw $0xFFFF, %ax
    je 1f
    cmpw %ax, polls
    jae 2f
    incw polls
    jmp 1f
2:  movw script(%bx), %ax
    movw %ax, result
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
    movw $0xB800, %ax
    movw %ax, %ds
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
    movw $handler, %dx
    int $0x21
    movw $((resident_end - _start + 0x100 + 15) / 16), %dx  // paragraphs from the PSP
    movw $0x3100, %ax
    int $0x21
