// bool zelka_delay(uint16_t ms): the millisecond wait, called from 32-bit
// code (-mregparm=3: ms in AX, the result in AL; EBX, ESI, EDI and EBP
// kept). Written here rather than in C++, where its 32-bit arithmetic
// takes twice the bytes. How it weighs its three clocks, and why:
// platform/dos/README.md, "The wait".
//
// Registers through the loop:
//   EDI  the timer clocks to wait (1.193182 MHz)
//   ESI  the time passed, in timer clocks: the channel's credit while the
//        channel is in, else the ticks' lower bound
//   BX   the count of channel 0 read at the last round
//   DX   from the ticks' read on: the BIOS ticks since the start
//   BP   the wait's variables (below), each at its own offset
//   FS   the BIOS data area (FS is no one else's)
// Interrupts are taken only in break_pending(), after the count is read
// and its step added: no handler runs between a read and the step
// counted from it, and nobody moves port 70h between the CMOS reads.
#include "layout.h"

// A whole CMOS second holds 18.2 BIOS ticks; give or take the round each
// end of it is seen in, and a resident's uneven ticks (one that keeps the
// BIOS at 18.2 a second with a fast channel passes an interrupt on when
// their sum reaches 65536), 17 to 20.
#define FEWEST_TICKS 17
#define MOST_TICKS 20
// With no clock it trusts moving, the wait ends after about this many
// rounds.
#define STALL_ROUNDS 0x100000

#define V(name) (name - variables)(%bp)

    .code16
    .bss
// Each variable at its own offset from BP (defined first, so that the
// offsets are known as bytes).
variables:
anchor:     .long 0                 // ESI at the last round before the first tick
last:       .long 0                 // ESI at the last round
stalled:    .long 0                 // rounds left while ESI stays where it is
ticks:      .word 0                 // BIOS ticks since the start
tick_word:  .word 0                 // the BIOS tick word at the last read
top:        .word 0                 // the highest count read since the status changed
mark_ticks: .word 0                 // ticks at the last CMOS change
status:     .byte 0                 // channel 0's status at the last round
second:     .byte 0                 // the CMOS seconds (BCD) at the last read
marks:      .byte 0                 // CMOS changes seen, less one (FFh: none)
ticks_trusted: .byte 0              // FFh: the last whole second held 17 to 20
channel_in: .byte 0                 // FFh: the channel has not been shown wrong

    .text
    .globl zelka_delay
zelka_delay:
    pushal
    pushw   $BIOS_DATA_SEGMENT
    popw    %fs
    // 1194 timer clocks a millisecond rather than 1193.182: never short,
    // and at most 45 ms long on the longest wait.
    movw    $1194, %dx
    mulw    %dx
    pushw   %dx
    pushw   %ax
    popl    %edi
    movw    $variables, %bp
    xorl    %eax, %eax
    movl    %eax, %esi
    movl    %eax, V(anchor)
    movw    $STALL_ROUNDS >> 16, (stalled + 2 - variables)(%bp)
    movw    %ax, V(ticks)
    movb    %al, V(ticks_trusted)   // not before a whole second
    decw    %ax
    movb    %al, V(channel_in)      // the first round's assumption: the
                                    // channel is right until the ticks
                                    // show it wrong
    movb    %al, V(status)          // FFh: never a status (bits 0, 4, 5
    movb    %al, V(second)          // and 7 are masked off) nor a BCD second
    decw    %ax
    movb    %al, V(marks)           // FEh: the first read is no change
    movw    %fs:BDA_TICKS, %ax
    movw    %ax, V(tick_word)
    cli
.Lround:
    // Channel 0, through the 8254's read-back command: its status, then
    // its count. Status bit 6: the count written is not yet loaded; bits 1
    // to 3: the mode, square wave (3 and 7) when bits 1 and 2 are set.
    movb    $0xC2, %al
    outb    %al, $0x43
    inb     $0x40, %al
    andb    $0x4E, %al
    movb    %al, %ch
    andb    $6, %al
    cmpb    $6, %al
    sete    %cl                     // CL: square wave, two a clock
    xorl    %eax, %eax
    inb     $0x40, %al
    movb    %al, %ah
    inb     $0x40, %al
    xchgb   %al, %ah
    xchgw   %ax, %bx                // BX: this count, AX: the last
    cmpb    V(status), %ch
    movb    %ch, V(status)
    movw    V(top), %dx
    je      .Lsame_status
    xorw    %ax, %ax                // another status: taken as a wrap with
    cwtd                            // nothing known of either period
    movw    %ax, V(top)
.Lsame_status:
    subw    %bx, %ax                // the count ran down ...
    jae     .Lstep
    addw    %bx, %ax                // ... or went up: the rest of the old
    cmpw    %bx, %dx                // period, and of the new one down to
    jae     .Ltop                   // this count what the highest count read
    movw    %bx, %dx                // since the status changed shows (the
    movw    %bx, V(top)             // reload less the shortest time a wrap
.Ltop:                              // was seen in)
    addw    %dx, %ax
    subw    %bx, %ax
    movw    %bx, %dx
.Lstep:
    // A step longer than a quarter of the period (the highest count, or
    // this one after a wrap) is a count reprogrammed behind an unchanged
    // status (Bochs and QEMU load a new count at once, in the middle of a
    // period), or a round so long it missed wraps: nothing.
    shrw    $2, %dx
    cmpw    %dx, %ax
    jbe     .Lcredit
    xorw    %ax, %ax
.Lcredit:
    shrl    %cl, %eax
    addl    %eax, %esi              // (replaced below once the channel is out)
    calll   zelka_break_pending
    cli
    testb   %al, %al
    jnz     .Lend                   // CF clear: false

    // The BIOS ticks, counted from their word's steps: a word that fell
    // back (midnight, or a clock set) is one tick.
    movw    %fs:BDA_TICKS, %ax
    xchgw   %ax, V(tick_word)
    subw    V(tick_word), %ax       // minus the new ticks
    jbe     .Lnew_ticks
    movw    $-1, %ax
.Lnew_ticks:
    subw    %ax, V(ticks)
    movw    V(ticks), %dx
    jnz     .Lseconds
    movl    %esi, V(anchor)         // no tick yet
.Lseconds:
    // The CMOS seconds (register 0), unless register A bit 7 says an
    // update is in progress: then they may be torn.
    movb    $0x0A, %al
    outb    %al, $0x70
    inb     $0x71, %al
    shlb    $1, %al                 // CF: an update is in progress
    movb    $0, %al
    outb    %al, $0x70
    inb     $0x71, %al
    jc      .Lweigh
    xchgb   %al, V(second)
    cmpb    %al, V(second)
    je      .Lweigh
    incb    V(marks)
    js      .Lweigh                 // the first read
    jz      .Lmark                  // the first change: part of a second
    // A whole second: the BIOS ticks are trusted while it held 17 to 20.
    movw    %dx, %ax
    subw    V(mark_ticks), %ax
    subw    $FEWEST_TICKS, %ax
    cmpw    $MOST_TICKS - FEWEST_TICKS + 1, %ax
    sbbb    %al, %al
    movb    %al, V(ticks_trusted)
.Lmark:
    movw    %dx, V(mark_ticks)
.Lweigh:
    // The ticks' lower bound: what the channel had credited before the
    // first tick, and a tick for each one after it.
    movw    %dx, %ax
    decw    %ax
    shll    $16, %eax
    addl    V(anchor), %eax
    cmpb    $0, V(ticks_trusted)
    je      .Lpassed
    cmpb    $0, V(channel_in)
    je      .Lby_ticks
    // The channel is out once its credit is a tick behind the ticks' lower
    // bound (it stopped, or missed wraps) or two ticks ahead of it (a
    // count reprogrammed).
    movl    %esi, %ecx
    subl    %eax, %ecx
    shrl    $16, %ecx               // CX: the ticks between them
    incw    %cx
    cmpw    $2, %cx
    jbe     .Lpassed
    movb    $0, V(channel_in)
.Lby_ticks:
    movl    %eax, %esi
.Lpassed:
    // The last resort, when no clock it trusts moves.
    cmpl    V(last), %esi
    movl    %esi, V(last)
    je      .Lstill
    movw    $STALL_ROUNDS >> 16, (stalled + 2 - variables)(%bp)
.Lstill:
    decl    V(stalled)
    js      .Ldone
    cmpl    %edi, %esi
    jb      .Lround
.Ldone:
    stc                             // true
.Lend:
    sti
    popal
    setc    %al
    retl

