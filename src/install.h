// Installing the chosen startup pair over AUTOEXEC.BAT and CONFIG.SYS.
#ifndef ZELKA_INSTALL_H
#define ZELKA_INSTALL_H

#include <stdint.h>

#include "bootclass.h"
#include "text.h"

namespace zelka {

// Completes BootDir and DestDir with a backslash, builds the paths, copies
// both files and reports each copy. Returns when both copies succeeded; on the
// first that copies no byte it writes the failure block and ends the program
// with status 99.
void installpair(BootClass& Boot, Text& Aname, Text& Cname, Text& Dname, int32_t& cpycnt);

}  // namespace zelka

#endif
