// File contents for tests: printable bytes with the ones a copy must not
// translate among them (CR, LF, 0x1A, 0x00, 0xFF), from a seed.
#ifndef ZELKA_TESTS_BYTES_H
#define ZELKA_TESTS_BYTES_H

#include <stddef.h>

#include <string>

// start picks one of several sequences for a seed: the shared end-to-end
// cases use 1, the whole-run fuzz target's files 7 (each keeps its bytes).
std::string sample_bytes(size_t size, unsigned seed, unsigned start = 1);

#endif
