// The in-memory PC (tests/support/memory_pc.h) as the parsers' fuzz targets
// set it up: the input decides the current drive, which drives exist and the
// current directory; whatever the readers and full-path resolution must
// never touch (keys, waits, files, memory, the BIOS data area, the commit,
// the reset entry) aborts at the call.
#ifndef ZELKA_FUZZ_PARSER_PC_H
#define ZELKA_FUZZ_PARSER_PC_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fuzz_check.h"
#include "memory_pc.h"

namespace parserpc {

// Starts a fresh PC from the start of the input, up to its first 0x00:
// byte 0 the current drive, byte 1 whether standard output is a device
// (bit 0) and which of B: to H: exist (bits 1 to 7), then the current
// directory. Returns the number of bytes taken, the 0x00 included.
size_t take_pc(const uint8_t* data, size_t size);

// The bytes up to the next 0x00 (or the end), and the count taken with it.
std::string take_text(const uint8_t* data, size_t size, size_t* used);

// Runs fn(arg) on the PC. Returns true when it returned, or false when the
// program ended; *status then holds the exit status. Checks that no call
// broke the contract.
bool run(void (*fn)(void*), void* arg, int* status);

using mempc::exact_copy;

}  // namespace parserpc

#endif
