// Installing the chosen startup pair over AUTOEXEC.BAT and CONFIG.SYS.
#ifndef ZELKA_INSTALL_H
#define ZELKA_INSTALL_H

#include <stdint.h>

#include "bootclass.h"
#include "text.h"

namespace zelka {

// Ends the program with status 99, after its message on standard error,
// when the startup files of DestDir (which ends in a backslash) cannot take
// the pair: the DOS reads a startup file of its own ahead of CONFIG.SYS and
// DestDir holds one, AUTOEXEC.BAT and CONFIG.SYS are one file, or the run
// would restart a DOS that reads no startup file at its next start. Writes
// nothing into any file. installpair comes after it.
void refuse_startup_files(const BootClass& Boot);

// Completes BootDir with a backslash, builds the paths, copies both files
// and reports each copy, then reads AUTOEXEC.BAT again. Returns when both
// copies succeeded and AUTOEXEC.BAT still holds what its copy read; on the
// first copy that copies no byte, or on an AUTOEXEC.BAT changed since, it
// writes that file's failure block and ends the program with status 99.
void installpair(BootClass& Boot);

}  // namespace zelka

#endif
