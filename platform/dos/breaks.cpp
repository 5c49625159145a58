// Breaks and critical errors of the DOS backend: the handlers of breaks.S
// for the run.
#include "breaks.h"

#include "dosapi.h"
#include "entries.h"
#include "platform.h"

uint32_t zelka_saved_ctrl_break;

namespace zelka {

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

// In breaks.S, with the handlers that set its byte.
bool break_pending() { return zelka_break_pending(); }

}  // namespace zelka
