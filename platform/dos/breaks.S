// Interrupt handlers for the run: they may reach nothing but CS, which is
// our segment, and change no register but the one DOS asks for.
    .code16
    .text

// int 23h (DOS saw Ctrl-C) and int 1Bh (the BIOS saw Ctrl-Break): note the
// break and carry on. IRET from int 23h makes DOS go on with its call.
    .globl zelka_on_break
zelka_on_break:
    movb    $1, %cs:zelka_break_flag
    iret

// int 24h (critical error): answer Fail (AL=3) where DOS allows it (AH bit
// 3), so that the DOS call that met the error fails with carry instead of
// asking Abort, Retry, Fail. Where it does not, DOS would turn Fail into
// Abort and end the program without its own end: int 1Bh goes back first
// (stored straight into the vector table, as DOS may not be called here), a
// break is noted in case the DOS goes on after all (the run then ends with
// 99 and no restart), and the answer is Abort (AL=2). Ignore would pass a
// failed sector off as read or written; Retry could wait for ever.
    .globl zelka_on_critical_error
zelka_on_critical_error:
    movb    $3, %al
    testb   $0x08, %ah
    jnz     1f
    pushw   %ds
    pushl   %ebx
    xorw    %bx, %bx
    movw    %bx, %ds
    movl    %cs:zelka_saved_ctrl_break, %ebx
    movl    %ebx, 0x1B * 4
    popl    %ebx
    popw    %ds
    movb    $1, %cs:zelka_break_flag
    movb    $2, %al
1:  iret

// bool zelka::break_pending(), called from 32-bit code (-mregparm=3: the
// result in AL; EBX, ESI, EDI and EBP kept). DOS looks for Ctrl-C only at
// its own calls, and not at all with BREAK OFF: a wait that makes none
// looks through the BIOS keyboard buffer itself, a ring of words (character,
// scan code) in segment 0040h from the offset at 80h to the one at 82h,
// read at the head (1Ah) and filled at the tail (1Ch). A Ctrl-C (character
// 3) or Ctrl-Break (the word 0) anywhere in it is a break: the breaks are
// taken out and the other keys stay, in their order, for whoever reads
// next. The keyboard handler moves the tail, so interrupts are off
// meanwhile; the round count keeps a damaged pointer from holding us here.
    .globl _ZN5zelka13break_pendingEv
_ZN5zelka13break_pendingEv:
    cmpb    $0, zelka_break_flag
    jne     .Lpending
    pushw   %es
    pushw   %si
    pushw   %di
    movw    $0x40, %ax
    movw    %ax, %es
    movw    $256, %cx
    cli
    movw    %es:0x1A, %si           // the next key to look at
    movw    %si, %di                // where the next kept key goes
.Lnext_key:
    cmpw    %es:0x1C, %si
    je      .Lscanned
    movw    %es:(%si), %dx
    call    .Lnext_slot
    cmpb    $3, %dl
    je      .Lbreak_key
    testw   %dx, %dx
    je      .Lbreak_key
    xchgw   %si, %di
    movw    %dx, %es:(%si)
    call    .Lnext_slot
    xchgw   %si, %di
    loop    .Lnext_key
    jmp     .Lscanned
.Lbreak_key:
    movb    $1, zelka_break_flag
    loop    .Lnext_key
.Lscanned:
    cmpb    $0, zelka_break_flag
    je      .Lkept
    movw    %di, %es:0x1C
.Lkept:
    sti
    popw    %di
    popw    %si
    popw    %es
.Lpending:
    movb    zelka_break_flag, %al
    retl

// SI to the ring's next slot.
.Lnext_slot:
    addw    $2, %si
    cmpw    %es:0x82, %si
    jb      1f
    movw    %es:0x80, %si
1:  ret

    .bss
    .globl zelka_break_flag
zelka_break_flag:
    .byte   0
