// bool zelka_delay(uint16_t ms): the millisecond wait, called from 32-bit
// code (-mregparm=3: ms in AX, the result in AL; EBX, ESI, EDI and EBP
// kept). Written here rather than in C++, where its 32-bit arithmetic
// takes twice the bytes. How it weighs its three clocks, and why:
// platform/dos/README.md, "The wait".
//
// Registers through the loop:
//   EDI  the timer clocks to wait (1.193182 MHz)
//   ESI  the time passed, in timer clocks: the channel's credit, made up
//        by the trusted ticks, or their lower bound once the channel is out
//   BX   the count of channel 0 read at the last round
//   DX   from the ticks' read on: the BIOS ticks since the start, less one
//   BP   the wait's variables, on the stack (below)
//   FS   the BIOS data area (FS is no one else's)
// Interrupts are taken only in break_pending(), after the count is read
// and its step added: no handler runs between a read and the step
// counted from it, and nobody moves port 70h between the CMOS reads.
#include "layout.h"

// A whole CMOS second holds 18.2 BIOS ticks: 18 or 19 are seen between
// two changes. A second of other counts (a BIOS clock run fast or slow, a
// CMOS clock set or run fast, a resident passing its interrupts on very
// unevenly) leaves the ticks untrusted until the next. One of 9 to 17
// (ticks lost, as in Bochs, whose channel may stand still in a handler's
// hold; or a BIOS clock run slow) lets them make up a channel behind them,
// never overrule it: a lower bound is never early.
#define FEWEST_TICKS 9
#define FEWEST_RULING 18
#define MOST_TICKS 19
// With no clock it trusts moving, the wait ends after this many rounds.
#define STALL_ROUNDS 0x100000

// The variables, each pushed with its first value, at these offsets from
// BP (the first pushed is the highest).
#define LONGEST 28      // the highest count read while it moved, in the
                        // whole wait: its longest period, so far as seen
#define STALLED 24      // dword: rounds left while ESI stays where it is
#define ANCHOR 20       // dword: ESI at the last round before the first tick
#define LAST 16         // dword: ESI at the last round
#define TICK_WORD 14    // the BIOS tick word at the last read
#define TICKS 12        // BIOS ticks since the start, less one
#define MARK_TICKS 10   // the ticks at the last CMOS change
#define TOP 8           // the highest count read since the status changed
#define STATUS 6        // channel 0's status at the last round (low byte)
#define SECOND 4        // the CMOS seconds at the last read (low byte)
#define LAST_SECOND 2   // the ticks the last whole CMOS second held, less
                        // 9, when 9 to 19; FFh for none or any other
#define CHANNEL_IN 0    // FFh: the ticks have not shown the channel wrong
#define VARIABLES 30

    .code16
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
    xorl    %esi, %esi
    leaw    -1(%si), %cx            // CX: FFFFh
    pushw   %si                     // LONGEST: none yet
    pushw   $STALL_ROUNDS >> 16     // STALLED: its high word (the low one
    pushw   %ax                     // any)
    pushl   %esi                    // ANCHOR: 0, should the first round see
                                    // a tick
    pushl   %eax                    // LAST: any
    pushw   %fs:BDA_TICKS           // TICK_WORD
    pushw   %cx                     // TICKS: less one, as the ticks' bound
                                    // counts them
    pushw   $-128                   // MARK_TICKS: far from any count, so the
                                    // first change, which ends part of a
                                    // second, trusts no ticks
    pushw   %ax                     // TOP: any, the first round's status is
                                    // another, which sets it
    pushw   %cx                     // STATUS: FFh, never one (bits 0, 4, 5
                                    // and 7 are masked off)
    pushw   %cx                     // SECOND: FFh, never a BCD second: the
                                    // first read is no change
    pushw   %cx                     // LAST_SECOND: none before a whole second
    pushw   %cx                     // CHANNEL_IN: the first round's
                                    // assumption, right until the ticks
                                    // show it wrong
    movw    %sp, %bp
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
    movw    TOP(%bp), %dx
    cmpb    STATUS(%bp), %ch
    movb    %ch, STATUS(%bp)
    je      .Lsame_status
    xorw    %ax, %ax                // another status: a wrap with nothing
    cwtd                            // known of either period
.Lsame_status:
    cmpw    %bx, %dx
    jae     .Lhighest
    movw    %bx, %dx
.Lhighest:
    movw    %dx, TOP(%bp)           // DX: the reload, less the shortest
                                    // time a wrap was seen in
    subw    %bx, %ax                // the count ran down ...
    jae     .Lstep
    addw    %dx, %ax                // ... or went up: the rest of the old
                                    // period and of the new one down to this
.Lstep:
    // A step longer than a quarter of the period is a count reprogrammed
    // behind an unchanged status (Bochs and QEMU load a new count at once,
    // in the middle of a period), or a round so long it missed wraps:
    // nothing.
    shrw    $2, %dx
    cmpw    %dx, %ax
    jbe     .Lcredit
    xorw    %ax, %ax
.Lcredit:
    testw   %ax, %ax
    jz      .Llongest               // a stopped count shows no period
    cmpw    %bx, LONGEST(%bp)
    jae     .Llongest
    movw    %bx, LONGEST(%bp)
.Llongest:
    shrl    %cl, %eax
    addl    %eax, %esi              // (made up or replaced by the ticks below)
    calll   zelka_break_pending
    cli
    testb   %al, %al
    jnz     .Lend                   // CF clear: false

    // The BIOS ticks, counted from their word's steps (the low word of
    // the count: it wraps every hour): a word that fell back (midnight,
    // or a clock set) adds one, the tick that moved it.
    movw    %fs:BDA_TICKS, %ax
    xchgw   %ax, TICK_WORD(%bp)
    subw    TICK_WORD(%bp), %ax     // minus the new ticks
    jle     .Lnew_ticks
    orw     $-1, %ax
.Lnew_ticks:
    subw    %ax, TICKS(%bp)
    movw    TICKS(%bp), %dx
    jns     .Lseconds
    movl    %esi, ANCHOR(%bp)       // no tick yet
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
    xchgb   %al, SECOND(%bp)
    cmpb    %al, SECOND(%bp)
    je      .Lweigh
    incb    %al
    jz      .Lweigh                 // the first read
    // A change ends a second: the BIOS ticks are trusted while the last
    // one held 9 to 19.
    movw    %dx, %ax
    subw    MARK_TICKS(%bp), %ax    // the ticks in that second
    movw    %dx, MARK_TICKS(%bp)
    subw    $FEWEST_TICKS, %ax
    cmpw    $MOST_TICKS - FEWEST_TICKS + 1, %ax
    jb      .Lrated
    movb    $-1, %al
.Lrated:
    movb    %al, LAST_SECOND(%bp)
.Lweigh:
    // The ticks' lower bound: what the channel had credited before the
    // first tick, and a tick for each one after it.
    movw    %dx, %ax
    shll    $16, %eax
    addl    ANCHOR(%bp), %eax
    cmpb    $MOST_TICKS - FEWEST_TICKS, LAST_SECOND(%bp)
    ja      .Lpassed
    cmpb    $0, CHANNEL_IN(%bp)
    je      .Lruling
    // A channel behind the ticks' lower bound missed wraps (a handler held
    // the wait), or stopped: the ticks make up what it lost. One two
    // ticks ahead of it was reprogrammed behind an unchanged status: it is
    // out, the ticks are the time: only after a second of 18 or 19
    // ticks. Fewer were lost, or the BIOS clock ran slow or stopped in
    // it: they may make up the channel, and it carries the wait.
    movl    %esi, %ecx
    subl    %eax, %ecx
    jb      .Lbehind
    shrl    $17, %ecx
    jz      .Lpassed
.Lruling:
    cmpb    $FEWEST_RULING - FEWEST_TICKS, LAST_SECOND(%bp)
    jb      .Lpassed
    movb    $0, CHANNEL_IN(%bp)
    jmp     .Lby_ticks
.Lbehind:
    // Made up to the bound less the longest period seen: a resident that
    // passes its interrupts on to the BIOS by a share of its periods may
    // give the first tick a period late and a later one on time.
    movzwl  LONGEST(%bp), %ecx
    subl    %ecx, %eax
    cmpl    %esi, %eax
    jbe     .Lpassed
.Lby_ticks:
    movl    %eax, %esi
.Lpassed:
    // The last resort, when no clock it trusts moves.
    cmpl    LAST(%bp), %esi
    movl    %esi, LAST(%bp)
    je      .Lstill
    movb    $STALL_ROUNDS >> 16, STALLED + 2(%bp)
.Lstill:
    decl    STALLED(%bp)
    js      .Ldone
    cmpl    %edi, %esi
    jb      .Lround
.Ldone:
    stc                             // true
.Lend:
    leaw    VARIABLES(%bp), %sp
    sti
    popal
    setc    %al
    retl
