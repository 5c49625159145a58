// Which DOS runs: the start-up file it reads ahead of CONFIG.SYS.
#include "dos_kinds.h"
#include "dosapi.h"
#include "platform.h"

namespace zelka {

// FreeDOS says so by its OEM number; the DR-DOS family answers its own
// version call, which every other DOS fails.
const char* own_config_name() {
    if (dos::oem_number() == dos::OEM_FREEDOS) return own_config_of(FREEDOS_KIND);
    if (dos::is_dr_dos()) return own_config_of(DR_DOS_KIND);
    return own_config_of(MS_DOS_KIND);
}

}  // namespace zelka
