// The programs of the build that every boot disk carries in C:\.
#ifndef ZELKA_TESTS_BOOT_TOOLS_H
#define ZELKA_TESTS_BOOT_TOOLS_H

#include "boot_harness.h"

// ZELKA.COM, POWEROFF.COM (ends the emulator), MARKFLAG.COM (5A5Ah into the
// reset-flag word), KEYWAIT.COM (holds a program at a write until a key is
// pressed), KEYPUT.COM (types Ctrl-C itself at a write), RUNCAP.COM (runs
// a program with both output handles in one file), BOOTCAP.COM (runs many
// cases, each on its own drive C:), RUNWITH.COM (a fast timer or a held
// file around a program), VEC1B.COM (writes down int 1Bh) and NOFAIL.COM
// (plays a DOS that allows no Fail),
// into C:\ or the directory dir of C:.
void put_boot_tools(BootDisk& disk, const std::string& dir = "");

#endif
