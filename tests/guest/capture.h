// What the capture runners (RUNCAP, BOOTCAP) share: the DOS calls that start
// a child program with its handles redirected, one tiny function each, and
// the files a run is read from and written to.
#ifndef ZELKA_TESTS_DOS_CAPTURE_H
#define ZELKA_TESTS_DOS_CAPTURE_H

#include <stdint.h>

#include "platform.h"

extern "C" int32_t runcap_exec(const char* path, void* parameter_block);

namespace capture {

const uint16_t FLAG_SENTINEL = 0x5A5A;  // stored before a run, so that a store of 0 shows
const zelka::FarPtr RESET_FLAG = {0x0040, 0x0072};

// The runner's name, for its error reports.
extern const char RUNNER[];

// The parameter block of int 21h AX=4B00h.
struct ExecBlock {
    uint16_t environment;
    uint16_t tail_off, tail_seg;
    uint16_t fcb1_off, fcb1_seg;
    uint16_t fcb2_off, fcb2_seg;
} __attribute__((packed));

// What the child is started with; the environment on a paragraph of its own.
extern char environment[4096];
extern char tail[128];  // length byte, text, CR
extern char fcb[37];    // one empty FCB for both
extern char directory[80];
extern ExecBlock block;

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

// "<runner>: <what> <path>" on standard error; ends the runner with status 1.
[[noreturn]] void fail(const char* what, const char* path);

// Our own standard handles while the child has the redirected ones.
struct SavedHandles {
    int in, out, err;
};

// Points standard input at input and standard output and error at output,
// and closes those two; returns our handles to put back.
SavedHandles redirect_standard(int input, int output);

// Puts our standard handles back and closes their copies.
void restore_standard(const SavedHandles& saved);

// base + "." + extension into name.
void file_name(char* name, const char* base, const char* extension);

// Reads a whole small file; -1 when it is missing or bigger than size.
int32_t read_file(const char* base, const char* extension, char* buf, uint16_t size);

// Creates base.extension, or fails the runner.
int create_file(const char* base, const char* extension);

// n in decimal at out; returns the end.
char* put_number(char* out, uint32_t n);

// Points the block at the environment (paragraph-aligned), the tail and the
// one empty FCB, all in our segment.
void fill_exec_block(ExecBlock& block, const char* environment, const char* tail, const char* fcb);

// base.RC: "<exit code> <termination type> <flag before> <flag after>".
void write_result(const char* base, uint16_t flag_before, uint16_t flag_after);

}  // namespace capture

#endif
