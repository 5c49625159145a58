// Interrupt handlers for the run: they may reach nothing but CS, which is
// our segment, and change no register but the one DOS asks for.
#include "layout.h"

    .code16
    .text

// int 23h (DOS saw Ctrl-C), and int 1Bh (the BIOS saw Ctrl-Break) but at
// the question: note the break and carry on. IRET from int 23h makes DOS go
// on with its call.
    .globl zelka_on_break
zelka_on_break:
    movb    $1, %cs:zelka_break_flag
    iret

// int 1Bh: while zelka_read_answer() waits in DOS, the handler this one
// replaced runs too, since on MS-DOS it is what ends the wait. MS-DOS's
// int 1Bh handler (in IO.SYS) only notes a ^C for its CON driver, which hands
// it to DOS as the character 3; without it the driver throws away the
// 0000h word the BIOS stores after a Ctrl-Break and waits on for another
// key. int 21h AH=07h makes no break test, so that ^C reaches no int 23h
// and the wait returns it; FreeDOS's handler only sets the BIOS break flag
// again, which its console read looks at anyway. At any other time the
// replaced handler is not called: a ^C MS-DOS noted then would wait in its
// driver for whoever reads the console next, the shell after us included.
    .globl zelka_on_ctrl_break
zelka_on_ctrl_break:
    cmpb    $0, %cs:zelka_asking
    je      zelka_on_break
    movb    $1, %cs:zelka_break_flag
    ljmp    *%cs:zelka_saved_ctrl_break

// uint8_t zelka_read_answer(), from 32-bit code: int 21h AH=07h, one byte
// of standard input without echo or break test, in AL; no read when a
// break is noted already. zelka_on_ctrl_break passes a Ctrl-Break on while
// `zelka_asking` is set: it is set with interrupts off, in the same breath
// as the break flag is looked at, so that a Ctrl-Break either came before
// (no read) or is passed on. Polling instead (int 21h AH=06h, AH=0Bh or
// AX=4406h, and the flag) would not do: with BREAK ON, FreeDOS looks for
// Ctrl-C at each of them and MS-DOS at AH=0Bh and AX=4406h, and a Ctrl-C
// typed as the answer must stay the key 3; int 16h alone would miss the
// second byte of an extended key, which the console driver holds back.
    .globl zelka_read_answer
zelka_read_answer:
    movb    $0x07, %ah
    cli
    incb    zelka_asking
    cmpb    $0, zelka_break_flag
    sti
    jne     1f
    int     $0x21
1:  decb    zelka_asking
    retl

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
    movl    %ebx, INT_CTRL_BREAK * 4
    popl    %ebx
    popw    %ds
    movb    $1, %cs:zelka_break_flag
    movb    $2, %al
1:  iret

// bool zelka_break_pending(), called from 32-bit code (-mregparm=3: the
// result in AL; EBX, ESI, EDI and EBP kept). DOS looks for Ctrl-C only at
// its own calls, and not at all with BREAK OFF: a wait that makes none
// looks through the BIOS keyboard buffer itself, a ring of words (character,
// scan code) in segment 0040h from the offset at 80h to the one at 82h,
// read at the head (1Ah) and filled at the tail (1Ch). A Ctrl-C (character
// 3) or Ctrl-Break (the word 0) anywhere in it is a break: the breaks are
// taken out and the other keys stay, in their order, for whoever reads
// next. The keyboard handler moves the tail, so interrupts are off
// meanwhile; the round count keeps a damaged pointer from holding us here.
// It looks even once a break is noted, so that the 0000h word a Ctrl-Break
// leaves there is taken out too.
    .globl zelka_break_pending
zelka_break_pending:
    pushw   %es
    pushw   %si
    pushw   %di
    movw    $BIOS_DATA_SEGMENT, %ax
    movw    %ax, %es
    movw    $256, %cx
    cli
    movw    %es:BDA_KEY_HEAD, %si   // the next key to look at
    movw    %si, %di                // where the next kept key goes
.Lnext_key:
    cmpw    %es:BDA_KEY_TAIL, %si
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
    movw    %di, %es:BDA_KEY_TAIL
.Lkept:
    sti
    popw    %di
    popw    %si
    popw    %es
    movb    zelka_break_flag, %al
    retl

// SI to the ring's next slot.
.Lnext_slot:
    addw    $2, %si
    cmpw    %es:BDA_KEY_RING_END, %si
    jb      1f
    movw    %es:BDA_KEY_RING_START, %si
1:  ret

    .bss
    .globl zelka_break_flag
zelka_break_flag:
    .byte   0
zelka_asking:
    .byte   0
