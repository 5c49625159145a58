// The parts of RUNCAP that must be written in assembly: EXEC, which may
// leave no register intact, and an int 21h hook that notes the BIOS
// reset-flag word each time the child has written to a handle.
    .code16
    .text

// int32_t runcap_exec(const char* path, void* parameter_block)
// regparm(3): EAX = path, EDX = parameter block. Returns the AX of
// int 21h AX=4B00h, or minus the DOS error code.
    .globl runcap_exec
runcap_exec:
    pushl   %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    pushw   %ds
    pushw   %es
    movl    %esp, %cs:saved_esp
    movw    %dx, %bx
    movw    %ax, %dx
    movw    $0x4B00, %ax
    int     $0x21                   // int 21h AX=4B00h: load and run a program
    cli
    movw    %cs, %bx
    movw    %bx, %ss
    movl    %cs:saved_esp, %esp
    sti
    cld
    popw    %es
    popw    %ds
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    movzwl  %ax, %eax
    jnc     1f
    negl    %eax
1:  retl

// Interrupt 21h while the child runs: every call goes on to DOS; after a
// write (AH=40h) the reset-flag word 0040:0072 is written to the start of
// the record file, so the record holds its value at the latest write.
    .globl runcap_int21_hook
runcap_int21_hook:
    cmpb    $0x40, %ah
    je      1f
    ljmp    *%cs:runcap_old_int21
1:  pushf
    lcallw  *%cs:runcap_old_int21
    pushf
    pushw   %ax
    pushw   %bx
    pushw   %cx
    pushw   %dx
    pushw   %ds
    movw    $0x40, %ax
    movw    %ax, %ds
    movw    (0x72), %ax
    movw    %ax, %cs:runcap_flag_seen
    movw    %cs, %ax
    movw    %ax, %ds
    movw    runcap_record_handle, %bx
    cmpw    $0xFFFF, %bx
    je      2f
    movw    $0x4200, %ax
    xorw    %cx, %cx
    xorw    %dx, %dx
    pushf
    lcallw  *runcap_old_int21       // int 21h AX=4200h: seek to the start
    movw    $0x4000, %ax
    movw    runcap_record_handle, %bx
    movw    $2, %cx
    movw    $runcap_flag_seen, %dx
    pushf
    lcallw  *runcap_old_int21       // int 21h AH=40h: write the word
2:  popw    %ds
    popw    %dx
    popw    %cx
    popw    %bx
    popw    %ax
    popf
    // The flags DOS returned, with interrupts on again as the child had
    // them: the chained call ran with them off, and a child left so would
    // see no clock tick and no key.
    sti
    lret    $2

    .data
    .balign 4
saved_esp:
    .long   0
    .globl runcap_old_int21
runcap_old_int21:
    .word   0, 0
    .globl runcap_record_handle
runcap_record_handle:
    .word   0xFFFF
    .globl runcap_flag_seen
runcap_flag_seen:
    .word   0
