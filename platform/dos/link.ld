/* A flat .COM image: loaded at offset 100h of the PSP segment, code, data and
   stack all in that one 64 KB segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .image : {
        *(.text.start)
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
    }
    /* Nothing runs constructors: the program must not need any. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")

    .bss (NOLOAD) : {
        . = ALIGN(4);
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    . = ALIGN(16);
    . += 4096;
    __stack_top = .;
    /* The start-up copies the environment block here. */
    __environment_copy = .;
    __memory_paragraphs = (__stack_top + 15) / 16;
    ASSERT(__stack_top < 0xF000, "program too large for a .COM segment")

    /DISCARD/ : {
        *(.eh_frame .eh_frame_hdr .comment .note .note.*)
    }
}
