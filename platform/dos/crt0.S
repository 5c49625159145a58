// Entry of a .COM program: DOS jumps here at offset 100h with CS = DS = ES =
// SS = the PSP segment. Until the processor is known to be an 80386 or later
// only 8086 instructions run, so an older machine gets a readable message
// and exit code 99 instead of a crash.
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
    mov     (2), %dx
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
    xorl    %ebp, %ebp
    calll   zelka_dos_start
    hlt

old_cpu_text:
    .ascii  "This program needs an 80386 or later processor.\r\n"
    .set    old_cpu_size, . - old_cpu_text
    // Also the start-up's own text when the environment does not fit.
    .globl  no_memory_text, no_memory_end
no_memory_text:
    .ascii  "Not enough memory.\r\n"
no_memory_end:
    .set    no_memory_size, . - no_memory_text
