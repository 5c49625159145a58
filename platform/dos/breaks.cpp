// Breaks and critical errors of the DOS backend: the handlers of breaks.S
// for the run, and the test for a Ctrl-C waiting in the keyboard buffer.
#include "breaks.h"

#include "dosapi.h"
#include "platform.h"

extern "C" void zelka_on_break();
extern "C" void zelka_on_critical_error();
extern "C" volatile uint8_t zelka_break_flag;

namespace zelka {

namespace {

const uint8_t INT_CTRL_BREAK = 0x1B;  // called by the BIOS keyboard handler
const uint8_t INT_CTRL_C = 0x23;
const uint8_t INT_CRITICAL_ERROR = 0x24;
const uint8_t KEY_CTRL_C = 3;
const uint16_t KEY_CTRL_BREAK = 0;  // the word the BIOS stores for Ctrl-Break

uint32_t saved_ctrl_break;  // 0 until catch_breaks

uint32_t own_vector(void (*handler)()) {
    return static_cast<uint32_t>(dos::own_segment()) << 16 |
           static_cast<uint16_t>(reinterpret_cast<uint32_t>(handler));
}

}  // namespace

// DOS keeps int 23h and int 24h in the PSP and puts them back itself when
// the process ends; int 1Bh is left to the program.
void catch_breaks() {
    saved_ctrl_break = dos::get_vector(INT_CTRL_BREAK);
    dos::set_vector(INT_CTRL_BREAK, own_vector(zelka_on_break));
    dos::set_vector(INT_CTRL_C, own_vector(zelka_on_break));
    dos::set_vector(INT_CRITICAL_ERROR, own_vector(zelka_on_critical_error));
}

void release_breaks() {
    if (saved_ctrl_break != 0) dos::set_vector(INT_CTRL_BREAK, saved_ctrl_break);
    saved_ctrl_break = 0;
}

// DOS looks for Ctrl-C only at its own calls, and not at all with BREAK
// OFF: a wait that makes none looks at the keyboard buffer itself.
bool break_pending() {
    uint16_t key;
    if (zelka_break_flag == 0 && dos::peek_key(&key) &&
        ((key & 0xFF) == KEY_CTRL_C || key == KEY_CTRL_BREAK)) {
        dos::take_key();
        zelka_break_flag = 1;
    }
    return zelka_break_flag != 0;
}

}  // namespace zelka
