// Entry of a .COM program: DOS jumps here at offset 100h with CS = DS = ES =
// SS = the PSP segment. Until the processor is known to be an 80386 or later
// only 8086 instructions run, so an older machine gets a readable message
// and exit code 99 instead of a crash.
#include "layout.h"

    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld

    // 8086, 8088, 80186: bits 12 to 15 of FLAGS always read as ones.
    pushf
    pop     %ax
    mov     %ax, %cx
    and     $0x0FFF, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    and     $0xF000, %ax
    cmp     $0xF000, %ax
    je      .Lold_cpu

    // 80286 in real mode: bits 12 to 15 always read as zeros.
    mov     %cx, %ax
    or      $0xF000, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    push    %cx
    popf
#ifdef ZELKA_PRETEND_OLD_CPU
    jmp     .Lold_cpu
#endif
    test    $0xF000, %ax
    jz      .Lold_cpu

    // Image, BSS, heap and stack must fit below the top of our memory.
    mov     %cs, %ax
    mov     (PSP_MEMORY_TOP), %dx
    sub     %ax, %dx
    cmp     $__memory_paragraphs, %dx
    jae     .Lmemory_ok
    mov     $no_memory_text, %dx
    mov     $no_memory_size, %cx
    jmp     .Lfail

.Lold_cpu:
    mov     $old_cpu_text, %dx
    mov     $old_cpu_size, %cx
.Lfail:
    mov     $2, %bx
    mov     $0x40, %ah
    int     $0x21                   // int 21h AH=40h: write to standard error
    mov     $0x4C63, %ax
    int     $0x21                   // int 21h AH=4Ch: exit code 99

.Lmemory_ok:
    // Zero the BSS by words (both its ends are 4-aligned): half the
    // iterations of bytes.
    mov     $__bss_start, %di
    mov     $__bss_end, %cx
    sub     %di, %cx
    shr     $1, %cx
    xor     %ax, %ax
    rep stosw

    // A 386 is present: 32-bit code may run from here on, on a stack whose
    // upper half is 0.
    .globl  zelka_386_code
zelka_386_code:
    cli
    movl    $__stack_top, %esp
    sti

    // The environment block (entries, the empty entry, then the count word
    // and the program's path of DOS 3 and later) is copied behind the
    // stack, read at most 32 KB far; SI counts its bytes, BX those of the
    // entries.
    movw    (PSP_ENVIRONMENT), %dx
    xorw    %si, %si
    xorw    %bx, %bx
    testw   %dx, %dx
    jz      .Lenv_sized
    pushw   %ds
    movw    %dx, %ds
.Lenv_entry:
    cmpw    $0x8000, %si
    jae     .Lenv_entries
    cmpb    $0, (%si)
    je      .Lenv_entries
    call    .Lskip_string
    jmp     .Lenv_entry
.Lenv_entries:
    movw    %si, %bx
    incw    %si
    cmpw    $0, (%si)
    je      .Lenv_counted
    incw    %si
    incw    %si
    call    .Lskip_string
.Lenv_counted:
    popw    %ds
.Lenv_sized:
    // Our memory must hold it and a terminator; the rest goes back to DOS.
    leaw    __environment_copy + 1 + 15(%si), %ax
    shrw    $4, %ax
    movw    %cs, %cx
    negw    %cx
    addw    (PSP_MEMORY_TOP), %cx
    cmpw    %cx, %ax
    jbe     .Lenv_fits
    mov     $no_memory_text, %dx
    mov     $no_memory_size, %cx
    jmp     .Lfail
.Lenv_fits:
    movw    %si, %cx
    xorw    %si, %si
    movw    $__environment_copy, %di
    pushw   %ds
    movw    %dx, %ds
    rep movsb
    popw    %ds
    movb    $0, (%di)               // a terminator even for a block cut short
    pushw   %bx
    movw    %ax, %bx
    movb    $0x4A, %ah
    int     $0x21                   // int 21h AH=4Ah: resize our block to BX paragraphs
    popw    %bx
    addw    $__environment_copy, %bx
    movw    %bx, zelka_environment_end
    // argv[0]: the program's path, or "" (the terminator) when there is none.
    addw    $3, %bx
    cmpw    %bx, %di
    ja      1f
    movw    %di, %bx
1:  movw    %bx, zelka_arg_vector

    // The command tail, up to its CR and at most 127 bytes: blanks and tabs
    // separate words, double quotes group blanks into a word and are
    // dropped; at most 64 words. argv[argc] stays 0 from the BSS.
    movzbw  (PSP_TAIL_LENGTH), %cx
    cmpw    $127, %cx
    jbe     1f
    movw    $127, %cx
1:  movw    $PSP_TAIL, %di
    movw    %di, %dx
    addw    %cx, %dx                // the end of the tail
    jcxz    1f
    movb    $13, %al
    repne scasb
    jne     1f
    leaw    -1(%di), %dx
1:  movw    $PSP_TAIL, %si
    movw    $zelka_arg_text, %di
    movw    $zelka_arg_vector + 4, %bx
.Ltail_gap:
    cmpw    %dx, %si
    jae     .Ltail_done
    lodsb
    call    .Lis_blank
    je      .Ltail_gap
    decw    %si
    cmpw    $zelka_arg_vector + 4 * 65, %bx
    jae     .Ltail_done
    movw    %di, (%bx)
    addw    $4, %bx
    xorb    %ah, %ah                // not quoted
.Ltail_char:
    cmpw    %dx, %si
    jae     .Ltail_word_end
    lodsb
    cmpb    $'"', %al
    jne     1f
    xorb    $1, %ah
    jmp     .Ltail_char
1:  testb   %ah, %ah
    jnz     2f
    call    .Lis_blank
    je      .Ltail_word_end
2:  stosb
    jmp     .Ltail_char
.Ltail_word_end:
    movb    $0, %al
    stosb
    jmp     .Ltail_gap
.Ltail_done:
    movw    %bx, %ax
    subw    $zelka_arg_vector, %ax
    shrw    $2, %ax
    movzwl  %ax, %eax               // argc
    xorl    %ebp, %ebp
    calll   zelka_dos_main
    hlt

// SI past the zero-ended string at DS:SI, reading no further than 32 KB.
.Lskip_string:
    cmpw    $0x8000, %si
    jae     1f
    lodsb
    testb   %al, %al
    jnz     .Lskip_string
    ret
1:  incw    %si
    ret

// ZF set for a blank or a tab in AL.
.Lis_blank:
    cmpb    $' ', %al
    je      1f
    cmpb    $'\t', %al
1:  ret

    .bss
    .globl  zelka_arg_vector, zelka_arg_text, zelka_environment_end
zelka_arg_vector:       .fill 66, 4, 0   // argv: 32-bit pointers
zelka_arg_text:         .fill 129, 1, 0
    .balign 4
zelka_environment_end:  .long 0          // after the last entry's terminator

    .section .text.start, "ax"

old_cpu_text:
    .ascii  "This program needs an 80386 or later processor.\r\n"
    .set    old_cpu_size, . - old_cpu_text
    // Also the start-up's own text when the environment does not fit.
no_memory_text:
    .ascii  "Not enough memory.\r\n"
    .set    no_memory_size, . - no_memory_text
