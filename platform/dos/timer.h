// The interval-timer wait on its own, for machines without the BIOS wait.
#ifndef ZELKA_DOS_TIMER_H
#define ZELKA_DOS_TIMER_H

#include <stdint.h>

namespace zelka {

// Busy-waits ms milliseconds on channel 0 of the interval timer.
void pit_delay(uint16_t ms);

}  // namespace zelka

#endif
