// The Linux build's machines: C: a PC folder, or a floppy image in one.
#ifndef ZELKA_TESTS_PC_MACHINES_H
#define ZELKA_TESTS_PC_MACHINES_H

#include "machine.h"

const Machine& host_machine();
const Machine& image_machine();

#endif
