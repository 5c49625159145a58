// An in-memory PC for the fuzz targets. The input decides the current drive,
// which drives exist and the current directory; the console records every
// byte; a program end longjmps back into the target instead of ending the
// process, which is safe because src/ has no destructors.
#ifndef ZELKA_FUZZ_PLATFORM_H
#define ZELKA_FUZZ_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fuzz_check.h"

namespace fuzzpc {

// DOS keeps at most 64 characters of a current directory.
const size_t CURDIR_MAX = 64;

struct Pc {
    int drive = 2;              // 0 for A:
    uint32_t drives = 1u << 2;  // bit n set: drive n exists
    std::string cwd;            // current directory of the current drive
    bool stdout_is_device = false;
    bool has_bootdir = false;
    std::string bootdir;
    std::string console[3];     // bytes written to each standard handle
};

Pc& pc();

// Takes a fresh PC from the start of the input, up to its first 0x00:
// byte 0 the current drive, byte 1 whether standard output is a device
// (bit 0) and which of B: to H: exist (bits 1 to 7), then the current
// directory. Returns the
// number of bytes taken, the 0x00 included.
size_t take_pc(const uint8_t* data, size_t size);

// The bytes up to the next 0x00 (or the end), and the count taken with it.
std::string take_text(const uint8_t* data, size_t size, size_t* used);

// Runs fn(arg) with fresh console streams. Returns true when it returned, or
// false when the program ended; *status then holds the exit status.
bool run(void (*fn)(void*), void* arg, int* status);

// A heap copy of exactly text.size() + 1 bytes, so that the sanitizer
// sees any read or write past the terminator.
char* exact_copy(const std::string& text);

}  // namespace fuzzpc


#endif
