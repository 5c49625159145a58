// The entry points and data of the assembly files, by their C names.
#ifndef ZELKA_DOS_ENTRIES_H
#define ZELKA_DOS_ENTRIES_H

#include <stdint.h>

extern "C" {

// crt0.S: the environment block copied behind the stack, the end of its
// entries, and argv as split from the command tail. It calls
// zelka_dos_main (startup.cpp) with argc.
extern char __environment_copy[];
extern const char* zelka_environment_end;
extern char* zelka_arg_vector[];
[[noreturn]] void zelka_dos_main(int argc);

// breaks.S: the handlers of int 23h, int 1Bh and int 24h, the byte they set
// on a break, and the question's key read.
void zelka_on_break();
void zelka_on_ctrl_break();
void zelka_on_critical_error();
extern volatile uint8_t zelka_break_flag;
uint8_t zelka_read_answer();
// break_pending() of platform.h.
bool zelka_break_pending();
// The int 1Bh vector catch_breaks() replaced (0 before): the int 24h handler
// puts it back itself before an answer that ends the program (breaks.cpp).
extern uint32_t zelka_saved_ctrl_break;

// timer.S: delay() of platform.h.
bool zelka_delay(uint16_t ms);
}

#endif
