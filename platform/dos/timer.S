// bool zelka_delay(uint16_t ms): the millisecond wait, called from 32-bit
// code (-mregparm=3: ms in AX, the result in AL; EBX, ESI, EDI and EBP
// kept). Written here rather than in C++, where its 32-bit arithmetic
// takes twice the bytes.
//
// ESI only ever holds time known to have passed, in timer clocks
// (1.193182 MHz), and the wait ends once it reaches the time asked. Three
// clocks raise it, each on its own evidence:
// - Channel 0 of the interval timer, whose reload value and mode a music,
//   mouse or clock program may change at any time, before the wait or
//   during it. Each round adds the step its count ran down, by two per
//   clock in the square-wave modes and by one in the others, as the
//   channel's status says at that round. A count that went up has wrapped:
//   the rest of the old period is added, and of the new one the part down
//   to this count that the first count read after the last wrap shows (no
//   count is ever above the reload, so while the reload stays this is
//   never too much; the handler of the wrap's interrupt may have run
//   before this read, and some wraps are read at once). A round whose
//   status changed adds nothing and starts anew, as a wrap with no period
//   known. A step longer than half the period (its first count) adds
//   nothing: that is a count reprogrammed behind an unchanged status
//   (QEMU and Bochs show it so when a program sets a new rate in the same
//   mode), or a round so long it missed wraps. Such a reprogramming can
//   still count too much once, by at most half the longer period (the
//   step, or the next wrap's guess of the new period, is at most half of
//   it): never more than 32768 clocks, and only that once, a program would
//   have to set a new rate in the same mode again and again for the wait
//   to end early.
// - The BIOS ticks at 0040:006C: after n ticks since the start, n-1 ticks
//   of 65536 clocks have passed since what the channel had counted at the
//   last round before the first (its count read came before that tick's
//   interrupt was taken, so before the tick, to within this code's own
//   instructions with interrupts off). Only while the ticks are known not
//   to run fast (a program may set 1 kHz and call the BIOS on every
//   interrupt): from the second CMOS second on, and never again once a
//   CMOS second has held more than 19 of them. At midnight the count falls
//   back, and so does this bound. They bound a wait whose rounds miss
//   wraps.
// - The CMOS real-time clock's seconds (ports 70h and 71h, read when no
//   update is in progress): after the n-th change seen, n-1 seconds have
//   passed. It ends the wait within about a second if the channel stops,
//   and each second it catches up with what the channel lost.
// Interrupts are taken only in break_pending(), after the count is read
// and its step added: a handler, however slow, delays the next read, and
// what it hides is what the next wrap's guess, the ticks and the seconds
// make up. Each round asks break_pending(): a break ends the wait
// at once (false), one pending before the call too. The AT BIOS wait
// (int 15h AH=86h) is left alone: after one of 3 s or more DOSBox 0.74
// hangs at the next video BIOS call, and it could not look for a break
// while it waits.
#include "layout.h"
    .code16
    .text
    .globl zelka_delay
zelka_delay:
    pushal
    pushw   $BIOS_DATA_SEGMENT
    popw    %fs                     // the BIOS data area, for the ticks (FS
                                    // is no one else's)
    // 1194 timer clocks a millisecond rather than 1193.182: never short,
    // and at most 45 ms long on the longest wait.
    movw    $1194, %dx
    mulw    %dx
    pushw   %dx
    pushw   %ax
    popl    %edi                    // EDI: the clocks to wait
    xorl    %esi, %esi              // ESI: clocks known to have passed
    xorl    %ebp, %ebp              // EBP: of them, those before the first tick
    movl    $-2, %eax
    movl    %eax, seconds           // the first read is no change
    movw    %ax, second             // and no BCD second, no status
    movw    %fs:BDA_TICKS, %ax
    movw    %ax, start
    cli
.Lround:
    // Interrupts are taken only in break_pending(), after the count is
    // read and its step added: no handler runs between a read and the
    // step counted from it, and nobody moves port 70h between the CMOS
    // reads.
    // The 8254's read-back command: the status, then the count, of
    // channel 0. Status bit 6: the count written is not yet loaded; bits
    // 1 to 3: the mode, square wave (3 and 7) when bits 1 and 2 are set.
    movb    $0xC2, %al
    outb    %al, $0x43
    inb     $0x40, %al
    andb    $0x4E, %al
    movb    %al, %ch
    andb    $6, %al
    cmpb    $6, %al
    sete    %cl                     // square wave: two a clock
    xorl    %eax, %eax
    inb     $0x40, %al
    movb    %al, %ah
    inb     $0x40, %al
    xchgb   %al, %ah
    xchgw   %ax, %bx                // BX: the last count
    cmpb    mode, %ch
    movb    %ch, mode
    movw    first, %dx
    je      5f
    xorw    %ax, %ax                // another status: taken as a wrap with
    cwtd                            // nothing known of either period
5:  subw    %bx, %ax                // the count ran down ...
    jae     1f
    addw    %bx, %ax                // ... or went up: the rest of the old
    movw    %bx, first              // period, and of the new one down to
    subw    %bx, %dx                // this count what the first count read
    jb      6f                      // in the last period shows
    addw    %dx, %ax
6:  movw    %bx, %dx
    // A step longer than half the period is a count reprogrammed behind
    // an unchanged status (Bochs and QEMU show it so when a program sets a
    // new rate in the same mode): nothing. A round that long missed wraps
    // anyway.
1:  shrw    $1, %dx
    cmpw    %dx, %ax
    jbe     3f
    xorw    %ax, %ax
3:  shrl    %cl, %eax
    addl    %eax, %esi
    calll   zelka_break_pending
    cli
    testb   %al, %al
    jnz     .Lend                   // CF clear: false
    movw    %fs:BDA_TICKS, %dx           // the BIOS ticks
    // CMOS register A bit 7: an update is in progress, the seconds
    // (register 0) may be wrong.
    movb    $0x0A, %al
    outb    %al, $0x70
    inb     $0x71, %al
    shlb    $1, %al                 // CF: an update is in progress
    movb    $0, %al
    outb    %al, $0x70
    inb     $0x71, %al
    jc      .Ltick
    cmpb    second, %al
    je      .Ltick
    movb    %al, second
    incl    seconds
    xchgw   %dx, tick_then
    subw    tick_then, %dx          // less the ticks since the last change
    cmpw    $-19, %dx
    jge     4f
    orb     $0x80, seconds + 3      // the BIOS clock runs fast
4:  imull   $1193182, seconds, %eax // (even: the mark drops out)
    jmp     .Lat_least              // this round's tick is seen at the next
.Ltick:
    xchgw   %ax, %dx
    subw    start, %ax              // the ticks since the start
    jnz     7f
    movl    %esi, %ebp
7:  cmpl    $0, seconds             // trusted from the second change on
    jle     .Lnext
    decw    %ax
    shll    $16, %eax               // a BIOS tick is 65536 timer clocks
    addl    %ebp, %eax
.Lat_least:
    cmpl    %esi, %eax
    jle     .Lnext
    movl    %eax, %esi
.Lnext:
    cmpl    %edi, %esi
    jb      .Lround
    stc                             // true
.Lend:
    sti
    popal
    setc    %al
    retl

    .bss
seconds:    .long 0                 // CMOS seconds seen to change, less one;
                                    // bit 31: a second held too many ticks
second:     .byte 0
mode:       .byte 0
tick_then:  .word 0                 // the BIOS ticks at the last change
start:      .word 0                 // the BIOS ticks when the wait began
first:      .word 0                 // the first count read after the last wrap
