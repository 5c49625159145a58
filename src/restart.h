// Confirmation, delay and the restart itself.
#ifndef ZELKA_RESTART_H
#define ZELKA_RESTART_H

#include <stdint.h>

#include "bootclass.h"

namespace zelka {

// Asks whether to go on and reads one key into ch; Escape (KEY_ESCAPE of
// platform.h) ends the program with status 99.
void confirmboot(char& ch);

// Writes the delay line for DelayTime and waits that long; a break during
// the wait, or pending at its end, ends the program with status 99.
void bootdelay(const BootClass& Boot);

// Waits ms milliseconds: nothing for 0 or less, in several waits above the
// longest single wait. False as soon as a break cuts the wait short.
bool waitms(int32_t ms);

// NOBOOT ends the program with status 0; WARM and COLD set the BIOS reset
// flag, write their notice and restart the machine.
int16_t DoBoot(BootClass& Boot);

}  // namespace zelka

#endif
