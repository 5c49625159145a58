// Installing the chosen startup pair over AUTOEXEC.BAT and CONFIG.SYS.
#ifndef ZELKA_INSTALL_H
#define ZELKA_INSTALL_H

#include <stdint.h>

#include "bootclass.h"
#include "text.h"

namespace zelka {

// Ends the program with status 99, after its message on standard error, when
// the DOS reads a startup file of its own ahead of CONFIG.SYS and DestDir
// (which ends in a backslash) holds one, or when the run would restart a
// DOS that reads no startup file at its next start: the pair would not take
// effect. Writes nothing into any file; Dname is its work text.
void refuse_own_startup(const BootClass& Boot, Text& Dname);

// Completes BootDir and DestDir with a backslash, builds the paths, copies
// both files and reports each copy. Returns when both copies succeeded; on the
// first that copies no byte it writes the failure block and ends the program
// with status 99.
void installpair(BootClass& Boot, Text& Aname, Text& Cname, Text& Dname, int32_t& cpycnt);

}  // namespace zelka

#endif
