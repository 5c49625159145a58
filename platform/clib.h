// The only C library functions the program calls, part of the contract
// beside platform.h. Every backend provides exactly these (the compiler may
// also emit calls to the first four itself).
#ifndef ZELKA_CLIB_H
#define ZELKA_CLIB_H

#include <stddef.h>

extern "C" {
void* memcpy(void* dst, const void* src, size_t n) noexcept;
void* memmove(void* dst, const void* src, size_t n) noexcept;
void* memset(void* dst, int c, size_t n) noexcept;
int memcmp(const void* a, const void* b, size_t n) noexcept;
size_t strlen(const char* s) noexcept;
}

#endif
