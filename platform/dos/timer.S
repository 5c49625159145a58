// bool zelka_delay(uint16_t ms): the millisecond wait, called from 32-bit
// code (-mregparm=3: ms in AX, the result in AL; EBX, ESI, EDI and EBP
// kept). Written here rather than in C++, where its 32-bit arithmetic
// takes twice the bytes. How it weighs its three clocks, and why:
// platform/dos/README.md, "The wait".
//
// Registers through the loop:
//   EDI  the timer clocks to wait (1.193182 MHz)
//   ESI  channel 0's own credit, in timer clocks: only the channel adds
//        to it
//   ECX  from the weighing on: the time passed (the channel's credit and
//        what the ticks made up of it, or capped by them), kept in LAST
//   BX   the count of channel 0 read at the last round
//   DX   from the ticks' read on: the BIOS ticks since the start, less one
//   BP   the wait's variables, on the stack (below)
//   FS   the BIOS data area (FS is no one else's)
// Interrupts are taken only in break_pending(), after the count is read
// and its step added: no handler runs between a read and the step
// counted from it, and nobody moves port 70h between the CMOS reads.
#include "layout.h"

// A whole CMOS second holds 18.2 BIOS ticks: 18 or 19 are seen between
// two changes; 9 to 17 where ticks were lost (Bochs's channel standing
// still in a handler's hold) or the BIOS clock runs slow. A second of 9 to
// 19 lets the ticks make up a channel behind them: a lower bound is never
// early. Other counts (a BIOS clock run fast or stopped, a CMOS clock set
// or run fast, ticks passed on in bunches) leave them untrusted until the
// next.
#define FEWEST_TICKS 9
#define MOST_TICKS 19
// The most the channel may credit in a whole CMOS second and be right: a
// channel run faster (reloaded behind an unchanged status, each step
// under a quarter of the period) is capped by the ticks until a second
// finds it right again.
#define CHANNEL_SECOND (1193182 + 1193182 / 128)
// With no clock it trusts moving, the wait ends after this many rounds.
#define STALL_ROUNDS 0x100000

// The variables, each pushed with its first value, at these offsets from
// BP (the first pushed is the highest).
#define MADE_UP 34      // dword: what the ticks have made up of the
                        // channel's credit, added to it in the time passed
#define CHANNEL_MARK 30 // dword: the channel's credit at the last CMOS change
#define LONGEST 28      // the highest count read while it moved, in the
                        // whole wait: its longest period, so far as seen
#define STALLED 24      // dword: rounds left while the time passed stays
#define ANCHOR 20       // dword: the channel's credit at the first ticks
                        // seen, less the ticks' bound then: those ticks
                        // count as one
#define LAST 16         // dword: the time passed at the last round
#define TICK_WORD 14    // the BIOS tick word at the last read
#define TICKS 12        // BIOS ticks since the start, less one
#define MARK_TICKS 10   // the ticks at the last CMOS change
#define TOP 8           // the highest count read since the status changed
#define STATUS 6        // channel 0's status at the last round (low byte)
#define SECOND 4        // the CMOS seconds at the last read (low byte)
#define LAST_SECOND 2   // the ticks the last whole CMOS second held, less
                        // 9, when 9 to 19; FFh for none or any other
#define CHANNEL_IN 0    // 0: the last whole CMOS second found the channel
                        // right; FFh: none has, or the last that judged
                        // found it fast; FEh: none has judged yet
#define VARIABLES 38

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
    pushl   %esi                    // MADE_UP: nothing
    pushw   $0x8000                 // CHANNEL_MARK: 2^31 from any credit,
    pushw   %ax                     // out of line: the first change ends
                                    // part of a second
    pushw   %si                     // LONGEST: none yet
    pushw   $STALL_ROUNDS >> 16     // STALLED: its high word (the low one
    pushw   %ax                     // any)
    pushl   %eax                    // ANCHOR: any, set until a tick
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
    pushw   $-2                     // CHANNEL_IN: not judged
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
    addl    %eax, %esi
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
    movw    TICKS(%bp), %dx
    subw    %ax, %dx
    xchgw   %dx, TICKS(%bp)
    incw    %dx                     // ZF: no tick before this round
    movw    TICKS(%bp), %dx
    jnz     .Lseconds
    // Until the first ticks and at them, the anchored bound is the
    // channel's credit: ticks that came several at once (a resident that
    // held them back) count as one, the channel's credit holding the time
    // they were held.
    movw    %dx, %ax
    shll    $16, %eax
    negl    %eax
    addl    %esi, %eax
    movl    %eax, ANCHOR(%bp)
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
    // A change ends a second (the first ends part of one: CHANNEL_MARK's
    // and MARK_TICKS's first values put it out of every range). The
    // channel's credit in it judges the channel: right when at most
    // CHANNEL_SECOND, fast when more and the ticks (under 20) do not show
    // the second long as well (a CMOS clock run slow, which none can
    // tell from a fast channel and a BIOS clock run fast together).
    movw    %dx, %ax
    subw    MARK_TICKS(%bp), %ax    // the ticks in that second
    movw    %dx, MARK_TICKS(%bp)
    movl    %esi, %ecx
    xchgl   %ecx, CHANNEL_MARK(%bp)
    negl    %ecx
    addl    %esi, %ecx              // the channel's credit in that second
    cmpl    $CHANNEL_SECOND + 1, %ecx
    cmc                             // CF: fast
    jnc     .Lverdict
    cmpw    $MOST_TICKS + 1, %ax
    jae     .Lrate_ticks
.Lverdict:
    sbbb    %cl, %cl
    movb    %cl, CHANNEL_IN(%bp)
.Lrate_ticks:
    // The ticks are trusted while the last whole second held 9 to 19.
    subw    $FEWEST_TICKS, %ax
    cmpw    $MOST_TICKS - FEWEST_TICKS + 1, %ax
    jb      .Lrated
    movb    $-1, %al
.Lrated:
    movb    %al, LAST_SECOND(%bp)
.Lweigh:
    // The ticks' bound from the start: n ticks seen, n - 1 ticks' time has
    // passed at least (a tick is never early, only held back or bunched).
    movw    %dx, %ax
    shll    $16, %eax
    movl    MADE_UP(%bp), %ecx
    addl    %esi, %ecx
    cmpb    $0, CHANNEL_IN(%bp)
    je      .Lchannel_right
    // Not found right: the ticks cap the channel, so a wait is late, never
    // early, until a second finds it right. Before the first tick no cap
    // (a wait shorter than a tick, or the ticks stopped: the channel
    // alone) unless a second found the channel fast: then nothing moves,
    // and the last resort ends the wait.
    testw   %dx, %dx
    jns     .Lcap
    cmpb    $-2, CHANNEL_IN(%bp)
    je      .Lpassed
    xorl    %eax, %eax
.Lcap:
    cmpl    %eax, %ecx
    jbe     .Lpassed
.Lticks_time:
    movl    %eax, %ecx
    jmp     .Lpassed
.Lchannel_right:
    // Trusted ticks make up a channel behind their anchored bound (rounds
    // held past wraps by a handler, a stopped channel), less the longest
    // period the channel has shown: a resident that passes its interrupts
    // on by a share of its periods gives a tick up to a period late. What
    // they made up stays, the channel's steps adding to it.
    addl    ANCHOR(%bp), %eax
    cmpb    $MOST_TICKS - FEWEST_TICKS, LAST_SECOND(%bp)
    ja      .Lpassed
    movzwl  LONGEST(%bp), %edx
    subl    %edx, %eax
    cmpl    %eax, %ecx
    jae     .Lpassed
    movl    %eax, %ecx
    subl    %esi, %eax
    movl    %eax, MADE_UP(%bp)
.Lpassed:
    // The last resort, when no clock it trusts moves.
    cmpl    LAST(%bp), %ecx
    movl    %ecx, LAST(%bp)
    je      .Lstill
    movb    $STALL_ROUNDS >> 16, STALLED + 2(%bp)
.Lstill:
    decl    STALLED(%bp)
    js      .Ldone
    cmpl    %edi, %ecx
    jb      .Lround
.Ldone:
    stc                             // true
.Lend:
    leaw    VARIABLES(%bp), %sp
    sti
    popal
    setc    %al
    retl
