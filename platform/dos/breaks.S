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

// int 24h (critical error): answer Fail (AL=3), so that the DOS call that
// met the error fails with carry instead of asking Abort, Retry, Fail.
    .globl zelka_on_critical_error
zelka_on_critical_error:
    movb    $3, %al
    iret

    .bss
    .globl zelka_break_flag
zelka_break_flag:
    .byte   0
