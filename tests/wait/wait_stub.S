// The machine around the wait for its trace test: _start calls the wait
// with the milliseconds the test put in AX and halts; break_pending() is
// one port read, where the test takes the interrupts and says whether a
// break is pending.
    .code16
    .text
    .globl _start
_start:
    calll   zelka_delay
    hlt
    .globl zelka_break_pending
zelka_break_pending:
    inb     $0xE0, %al
    retl
