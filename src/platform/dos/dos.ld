/* SPDX-FileCopyrightText: 2026 The VEXO installer team */
/* SPDX-License-Identifier: MIT */
/* Layout of the DOS programs: code in its own segment, and one data segment holding
   the initialised data, then .bss, the heap and the stack. Both segments start at
   offset 0; in the file the data follows the code at the next paragraph. mzexe turns
   the result into an MZ program and checks that the data segment fits. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    .text 0 : AT(0) {
        KEEP(*(.text.start))
        KEEP(*(.text.exec))
        *(.text .text.*)
    }
    __code_bytes = SIZEOF(.text);

    .data 0 : AT(ALIGN(__code_bytes, 16)) {
        *(.rodata .rodata.*)
        *(.data .data.*)
        . = ALIGN(4);
    }

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    __heap_start = __bss_end;

    /* Nothing runs before main: no constructors of static objects. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported in the DOS build")

    /* Tables of dynamic linking, which a program without PIC never fills (mzexe
       refuses any that is not empty). */
    .got : { *(.got .got.plt .igot.plt) }
    .plt : { *(.plt .iplt) }
    .rel.dyn : { *(.rel.*) }

    .comment 0 (INFO) : { *(.comment) }
    /DISCARD/ : { *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.group) }
}
