// Breaks and critical errors of the DOS backend: the handlers of breaks.S
// for the run.
#include "breaks.h"

#include "dosapi.h"
#include "platform.h"

extern "C" void zelka_on_break();
extern "C" void zelka_on_ctrl_break();
extern "C" void zelka_on_critical_error();
extern "C" volatile uint8_t zelka_break_flag;
// The int 1Bh vector catch_breaks() replaced (0 before): the int 24h handler
// puts it back itself before an answer that ends the program.
extern "C" uint32_t zelka_saved_ctrl_break;
uint32_t zelka_saved_ctrl_break;

namespace zelka {

namespace {

const uint8_t INT_CTRL_BREAK = 0x1B;  // called by the BIOS keyboard handler
const uint8_t INT_CTRL_C = 0x23;
const uint8_t INT_CRITICAL_ERROR = 0x24;

}  // namespace

// DOS keeps int 23h and int 24h in the PSP and puts them back itself when
// the process ends; int 1Bh is left to the program.
void catch_breaks() {
    zelka_saved_ctrl_break = dos::get_vector(INT_CTRL_BREAK);
    dos::set_own_vector(INT_CTRL_BREAK, zelka_on_ctrl_break);
    dos::set_own_vector(INT_CTRL_C, zelka_on_break);
    dos::set_own_vector(INT_CRITICAL_ERROR, zelka_on_critical_error);
}

// The saved vector stays: a critical error while DOS closes the files at
// the end may still need it. After a break, break_pending() takes the
// 0000h word a Ctrl-Break left in the BIOS keyboard buffer out (with any
// Ctrl-C), so that the next program does not read it.
void release_breaks() {
    if (zelka_break_flag != 0) break_pending();
    if (zelka_saved_ctrl_break != 0) dos::set_vector(INT_CTRL_BREAK, zelka_saved_ctrl_break);
}

// break_pending() is in breaks.S.

}  // namespace zelka
