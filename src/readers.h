// Reading BOOTDIR and the command line into the settings.
#ifndef ZELKA_READERS_H
#define ZELKA_READERS_H

#include <stdint.h>

#include "bootclass.h"

namespace zelka {

const int FULLPATH_LIMIT = 80;
const int BOOTNAME_MAX = 8;

// Takes BootDir from BOOTDIR when it is set. Never fails, writes nothing.
void checkenv(BootClass& Boot);

// Reads argv[1..argc-1] into Boot and returns 0; on the first argument it
// rejects it writes two error lines and ends the program with status 99.
int checkargs(int argc, char** argv, BootClass& Boot);

// Decimal text to a signed 32-bit number: leading white space, an optional
// sign, then digits; anything after them is ignored; no digits give 0; out of
// range gives the nearest limit.
int32_t delayvalue(const char* text);

}  // namespace zelka

#endif
