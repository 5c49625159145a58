// bool zelka_delay(uint16_t ms): the millisecond wait, called from 32-bit
// code (-mregparm=3: ms in AX, the result in AL; EBX, ESI, EDI and EBP
// kept). Written here rather than in C++, where its 32-bit arithmetic
// takes twice the bytes.
//
// It is counted on channel 0 of the interval timer, whose clock is fixed
// (1.193182 MHz) but whose reload value is not: a music, mouse or clock
// program may set it to wrap a thousand times a second, keeping the BIOS
// ticks at 18.2 a second. So the steps of the count are summed with the
// wrap at the largest count seen (about the reload value), by two per clock
// in the square-wave modes, by one in the others, as the channel's own
// status says. That never counts more time than has passed. Each round of
// the loop takes far less than a wrap; should some take longer (a slow or
// busy machine) and miss wraps, the ticks seen at 0040:006C bound the time
// from below, so the wait then ends within about a tick of its time. Each round asks break_pending(): a break ends the wait at once
// (false), one pending before the call too. The AT BIOS wait (int 15h
// AH=86h) is left alone: after one of 3 s or more DOSBox 0.74 hangs at the
// next video BIOS call, and it could not look for a break while it waits.
#include "layout.h"
    .code16
    .text
    .globl zelka_delay
zelka_delay:
    movzwl  %ax, %eax
    movl    $1193182, %edx
    mull    %edx
    movl    $1000, %ecx
    divl    %ecx                    // timer clocks in ms milliseconds
    movl    %eax, wanted
    xorl    %eax, %eax
    movl    %eax, counted
    movl    %eax, reload
    movw    %ax, ticks
    // The 8254's read-back command: the status of channel 0, whose bits 1
    // to 3 are its mode. Square-wave modes (3 and 7) step by two a clock.
    movb    $0xE2, %al
    outb    %al, $0x43
    inb     $0x40, %al
    andb    $6, %al
    cmpb    $6, %al
    sete    halving
    call    .Lread_count
    movl    %eax, last
    call    .Lbios_tick
    movw    %ax, last_tick
.Lround:
    calll   zelka_break_pending
    testb   %al, %al
    jnz     .Lcut
    movl    counted, %eax
    movb    halving, %cl
    shrl    %cl, %eax
    cmpl    wanted, %eax
    jae     .Lwhole
    movzwl  ticks, %eax
    decl    %eax
    js      .Lno_tick
    shll    $16, %eax               // a BIOS tick is 65536 timer clocks
    cmpl    wanted, %eax
    jae     .Lwhole
.Lno_tick:
    call    .Lread_count
    cmpl    reload, %eax
    jbe     1f
    movl    %eax, reload
1:  movl    last, %edx
    movl    %eax, last
    subl    %eax, %edx              // the count runs down ...
    jae     2f
    addl    reload, %edx            // ... and wrapped
2:  addl    %edx, counted
    call    .Lbios_tick
    cmpw    last_tick, %ax          // one tick at a time, midnight included
    je      .Lround
    movw    %ax, last_tick
    incw    ticks
    jmp     .Lround
.Lwhole:
    movb    $1, %al
    retl
.Lcut:
    xorb    %al, %al
    retl

// Ports 43h and 40h: latch channel 0 and read its count into EAX, low byte
// first. A 0 read is taken as the end of a round, not as the 65536 a reload
// of 0 starts with: at worst a wrap then counts a step or two short.
.Lread_count:
    xorl    %eax, %eax
    outb    %al, $0x43
    inb     $0x40, %al
    movb    %al, %ah
    inb     $0x40, %al
    xchgb   %al, %ah
    ret

// The low word of the BIOS tick count, 0040:006C, into AX.
.Lbios_tick:
    pushw   %es
    pushw   $BIOS_DATA_SEGMENT
    popw    %es
    movw    %es:BDA_TICKS, %ax
    popw    %es
    ret

    .bss
wanted:     .long 0
counted:    .long 0
reload:     .long 0
last:       .long 0
ticks:      .word 0
last_tick:  .word 0
halving:    .byte 0
