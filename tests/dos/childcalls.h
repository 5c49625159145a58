// The DOS calls the capture runners (RUNCAP, BOOTCAP) need to start a child
// program with its handles redirected, one tiny function each.
#ifndef ZELKA_TESTS_DOS_CHILDCALLS_H
#define ZELKA_TESTS_DOS_CHILDCALLS_H

#include <stdint.h>

extern "C" int32_t runcap_exec(const char* path, void* parameter_block);

namespace childcalls {

const uint16_t FLAG_SENTINEL = 0x5A5A;  // stored before a run, so that a store of 0 shows

// The parameter block of int 21h AX=4B00h.
struct ExecBlock {
    uint16_t environment;
    uint16_t tail_off, tail_seg;
    uint16_t fcb1_off, fcb1_seg;
    uint16_t fcb2_off, fcb2_seg;
} __attribute__((packed));

// int 21h AH=45h: a second handle for the file of handle BX.
inline int duplicate(int handle) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("int $0x21" : "=a"(ax), "=@ccc"(cf) : "a"(0x4500), "b"(handle));
    return cf ? -1 : ax;
}

// int 21h AH=46h: make handle CX refer to the file of handle BX.
inline bool force_duplicate(int handle, int target) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("int $0x21" : "=a"(ax), "=@ccc"(cf) : "a"(0x4600), "b"(handle), "c"(target));
    return !cf;
}

// int 21h AH=4Dh: exit code (AL) and termination type (AH) of the child.
inline uint16_t child_return_code() {
    uint16_t ax;
    __asm__ volatile("int $0x21" : "=a"(ax) : "a"(0x4D00));
    return ax;
}

// int 21h AH=0Eh: select the current drive (0 = A:).
inline void select_drive(uint8_t drive) {
    uint16_t ax;
    __asm__ volatile("int $0x21" : "=a"(ax) : "a"(0x0E00), "d"(drive));
}

// int 21h AH=3Bh: change the current directory.
inline bool change_directory(const char* path) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("int $0x21" : "=a"(ax), "=@ccc"(cf) : "a"(0x3B00), "d"(path) : "memory");
    return !cf;
}

}  // namespace childcalls

#endif
