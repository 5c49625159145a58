// Which DOS runs: the start-up file it reads ahead of CONFIG.SYS, and
// whether it reads the startup files at all.
#include "dos_kinds.h"
#include "dosapi.h"
#include "platform.h"

namespace zelka {

// FreeDOS says so by its OEM number; the DR-DOS family by its own, or by
// answering its own version call, which every other DOS fails (and EDR-DOS
// too while SETVER fakes its version).
const char* own_config_name() {
    uint8_t oem = dos::oem_number();
    if (oem == dos::OEM_FREEDOS) return own_config_of(FREEDOS_KIND);
    if (oem == dos::OEM_DR_DOS || dos::is_dr_dos()) return own_config_of(DR_DOS_KIND);
    return own_config_of(MS_DOS_KIND);
}

// DOSBox's own DOS is DOSBox's code, not the guest's: its int 20h vector
// points at one of DOSBox's callbacks, which begin with the bytes FE 38, an
// opcode no x86 processor runs (FE /7 is undefined). No DOS of a PC, nor one
// that DOSBox boots from a disk, can start a handler with it. Int 20h, the
// old program end, is one that resident programs leave alone.
const uint16_t DOSBOX_CALLBACK = 0x38FE;

bool dos_reads_startup_files() { return dos::handler_word(0x20) != DOSBOX_CALLBACK; }

}  // namespace zelka
