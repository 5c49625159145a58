// ZELKA.COM on a DOS booted in QEMU or Bochs as a machine of machine.h:
// FreeDOS from ZELKA_FREEDOS, or the user's disk ZELKA_BOOT_DISK.
#ifndef ZELKA_TESTS_BOOT_MACHINE_H
#define ZELKA_TESTS_BOOT_MACHINE_H

#include "boot_harness.h"
#include "machine.h"

const Machine& boot_machine(Emulator e);

#endif
