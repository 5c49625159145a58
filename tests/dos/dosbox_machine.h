// ZELKA.COM in DOSBox (or DOSBox-X, when tests/dosboxx/shim's dosbox comes
// first on the PATH) as a machine of machine.h: drive C: a host folder, a
// FAT floppy image or a FAT hard-disk image.
#ifndef ZELKA_TESTS_DOSBOX_MACHINE_H
#define ZELKA_TESTS_DOSBOX_MACHINE_H

#include "machine.h"

enum class Drive { Folder, Floppy, HardDisk };

const Machine& dosbox_machine(Drive drive);

#endif
