// Which DOS runs: the start-up file it reads ahead of CONFIG.SYS.
#include "dosapi.h"
#include "platform.h"

namespace zelka {

// FreeDOS says so by its OEM number; the DR-DOS family answers its own
// version call, which every other DOS fails.
const char* own_config_name() {
    if (dos::oem_number() == dos::OEM_FREEDOS) return "FDCONFIG.SYS";
    if (dos::is_dr_dos()) return "DCONFIG.SYS";
    return nullptr;
}

// The refusal's own text is all a DOS user needs: it names the manual.
void own_config_refused() {}

}  // namespace zelka
