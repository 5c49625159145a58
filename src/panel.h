// The settings panel.
#ifndef ZELKA_PANEL_H
#define ZELKA_PANEL_H

#include "bootclass.h"
#include "stream.h"

namespace zelka {

// Writes the heading, the version line, the restart kind, the pair's name and
// its directory, ending with endl. Returns o.
OutStream& operator<<(OutStream& o, const BootClass& Boot);

}  // namespace zelka

#endif
