// The C library functions the program and the compiler call. CS = DS = ES,
// so the string instructions work on near pointers directly.
#include "clib.h"

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) noexcept {
    void* d = dst;
    __asm__ volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

void* memmove(void* dst, const void* src, size_t n) noexcept {
    if (dst <= src || static_cast<const char*>(src) + n <= static_cast<char*>(dst)) return memcpy(dst, src, n);
    // Overlapping with the destination above: copy from the top down.
    void* d = static_cast<char*>(dst) + n - 1;
    const void* s = static_cast<const char*>(src) + n - 1;
    __asm__ volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return dst;
}

void* memset(void* dst, int c, size_t n) noexcept {
    void* d = dst;
    __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return dst;
}

int memcmp(const void* a, const void* b, size_t n) noexcept {
    const unsigned char* p = static_cast<const unsigned char*>(a);
    const unsigned char* q = static_cast<const unsigned char*>(b);
    for (; n > 0; --n, ++p, ++q) {
        if (*p != *q) return *p < *q ? -1 : 1;
    }
    return 0;
}

size_t strlen(const char* s) noexcept {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

}
