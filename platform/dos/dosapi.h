// The MS-DOS and PC BIOS calls of the DOS backend, one tiny function each.
//
// Built with -m16: the code is 32-bit code run in real-address mode, every
// pointer is a near offset into the one segment that CS, DS, ES and SS share
// (the tiny model of a .COM program), and the upper halves of the registers
// are zero wherever an offset is passed. A result's `failed` is the carry
// flag; `ax` is then the DOS error code.
//
// Each call loads its function number itself, by a 16-bit or 8-bit move (AH
// alone where the call reads no AL): passed in as an operand, g++ loads it
// by a 32-bit move, which real-address mode makes the longer one.
#ifndef ZELKA_DOS_DOSAPI_H
#define ZELKA_DOS_DOSAPI_H

#include <stdint.h>

#include "layout.h"

namespace dos {

struct Result {
    uint16_t ax;
    bool failed;
};

const uint16_t ERROR_FILE_NOT_FOUND = 2;
const uint16_t ATTR_READ_ONLY = 0x01;
const uint16_t ATTR_VOLUME = 0x08;
const uint16_t ATTR_DIRECTORY = 0x10;
const uint16_t ATTR_KEPT = 0x26;  // hidden, system, archive
const uint16_t DEVICE_IS_CHAR = 0x80;
const uint16_t DEVICE_IS_NUL = 0x04;  // with DEVICE_IS_CHAR
const uint8_t OPEN_READ = 0;
const uint8_t OPEN_WRITE = 1;

// int 21h AH=40h: write CX bytes from DS:DX to handle BX.
inline Result write(uint16_t handle, const void* bytes, uint16_t n) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("movb $0x40, %%ah\n\tint $0x21" : "=a"(ax), "=@ccc"(cf)
                     : "b"(handle), "c"(n), "d"(bytes) : "memory");
    return {ax, cf};
}

// int 21h AH=3Fh: read up to CX bytes from handle BX into DS:DX.
inline Result read(uint16_t handle, void* buf, uint16_t n) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("movb $0x3F, %%ah\n\tint $0x21" : "=a"(ax), "=@ccc"(cf)
                     : "b"(handle), "c"(n), "d"(buf) : "memory");
    return {ax, cf};
}

// int 21h AH=3Dh: open an existing file, AL = access mode.
inline Result open(const char* path, uint8_t mode) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("movw %[fn], %%ax\n\tint $0x21" : "=&a"(ax), "=@ccc"(cf)
                     : [fn] "ri"(static_cast<uint16_t>(0x3D00 | mode)), "d"(path) : "memory");
    return {ax, cf};
}

// int 21h AH=3Ch: create a file (or cut an existing one), CX = attributes.
inline Result create(const char* path, uint16_t attributes) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("movb $0x3C, %%ah\n\tint $0x21" : "=a"(ax), "=@ccc"(cf)
                     : "c"(attributes), "d"(path) : "memory");
    return {ax, cf};
}

// int 21h AH=3Eh: close handle BX.
inline Result close(uint16_t handle) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("movb $0x3E, %%ah\n\tint $0x21" : "=a"(ax), "=@ccc"(cf) : "b"(handle) : "memory");
    return {ax, cf};
}

// int 21h AH=42h: move the file pointer of handle BX to offset 0 (CX:DX)
// from AL's origin (0 the start, 2 the end); the new position comes back
// in DX:AX (the high word into *high).
const uint8_t SEEK_START = 0;
const uint8_t SEEK_END = 2;
inline Result seek(uint16_t handle, uint8_t origin, uint16_t* high) {
    uint16_t ax, dx;
    bool cf;
    __asm__ volatile("movw %[fn], %%ax\n\tint $0x21" : "=&a"(ax), "=d"(dx), "=@ccc"(cf)
                     : [fn] "ri"(static_cast<uint16_t>(0x4200 | origin)), "b"(handle), "c"(0), "d"(0));
    *high = dx;
    return {ax, cf};
}

// int 21h AX=4300h: attributes of a file or directory, in CX.
inline Result attributes(const char* path) {
    uint16_t ax, cx;
    bool cf;
    __asm__ volatile("movw $0x4300, %%ax\n\tint $0x21" : "=a"(ax), "=c"(cx), "=@ccc"(cf)
                     : "d"(path) : "memory");
    return {cf ? ax : cx, cf};
}

// int 21h AH=4Eh: find the first entry matching DS:DX with attributes CX
// (besides read-only and archive); its directory entry goes to the DTA.
inline Result find_first(const char* path, uint16_t attributes) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("movw $0x4E00, %%ax\n\tint $0x21" : "=a"(ax), "=@ccc"(cf)
                     : "c"(attributes), "d"(path) : "memory");
    return {ax, cf};
}

// The disk transfer area DOS sets up at the start, PSP:80h, as find_first
// fills it: attribute byte, then the size as a double word.
const uint16_t DTA_ATTRIBUTE = PSP_DTA + 0x15;
const uint16_t DTA_SIZE = PSP_DTA + 0x1A;
const uint16_t ATTR_HIDDEN_SYSTEM = 0x06;
const uint16_t ATTR_DEVICE = 0x40;

// int 21h AH=68h (DOS 3.3+): commit handle BX, its directory entry included.
inline void commit(uint16_t handle) {
    uint16_t ax;
    __asm__ volatile("movb $0x68, %%ah\n\tint $0x21" : "=a"(ax) : "b"(handle) : "memory", "cc");
}

// int 21h AH=0Dh: write every buffer DOS holds back to its disk.
inline void flush_buffers() {
    uint16_t ax;
    __asm__ volatile("movb $0x0D, %%ah\n\tint $0x21" : "=a"(ax) : : "memory", "cc");
}

// int 21h AH=35h: the vector of interrupt AL, from ES:BX.
inline uint32_t get_vector(uint8_t number) {
    uint16_t seg, off, ax;
    __asm__ volatile("movw %[fn], %%ax\n\tpushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                     : "=r"(seg), "=b"(off), "=&a"(ax) : [fn] "ri"(static_cast<uint16_t>(0x3500 | number)));
    return static_cast<uint32_t>(seg) << 16 | off;
}

// int 21h AH=25h: set the vector of interrupt AL to DS:DX.
inline void set_vector(uint8_t number, uint32_t vector) {
    uint16_t ax;
    __asm__ volatile("movw %[fn], %%ax\n\tpushw %%ds\n\tmovw %w[seg], %%ds\n\tint $0x21\n\tpopw %%ds"
                     : "=&a"(ax) : [fn] "ri"(static_cast<uint16_t>(0x2500 | number)),
                         [seg] "r"(static_cast<uint16_t>(vector >> 16)), "d"(static_cast<uint16_t>(vector))
                     : "memory");
}

// int 21h AH=25h: set the vector of interrupt AL to DS:DX, a handler of
// ours (DS is our segment).
inline void set_own_vector(uint8_t number, void (*handler)()) {
    uint16_t ax;
    __asm__ volatile("movw %[fn], %%ax\n\tint $0x21" : "=&a"(ax)
                     : [fn] "ri"(static_cast<uint16_t>(0x2500 | number)), "d"(handler) : "memory");
}

// int 16h AH=01h: the key at the head of the BIOS keyboard buffer, left
// there (AH scan code, AL character); false when the buffer is empty.
inline bool peek_key(uint16_t* key) {
    uint16_t ax;
    bool empty;
    __asm__ volatile("movb $0x01, %%ah\n\tint $0x16" : "=a"(ax), "=@ccz"(empty));
    *key = ax;
    return !empty;
}

// int 16h AH=00h: takes the key at the head of the BIOS keyboard buffer.
inline void take_key() {
    uint16_t ax;
    __asm__ volatile("movb $0x00, %%ah\n\tint $0x16" : "=a"(ax) : : "cc");
}

// Some BIOSes lose BP in int 10h (the scroll of the first PCs among them):
// each call keeps it.

// int 10h AH=08h: character and attribute (AH) under the cursor of page BH.
inline uint8_t attribute_under_cursor(uint8_t page) {
    uint16_t ax;
    __asm__ volatile("movb $0x08, %%ah\n\tpush %%ebp\n\tint $0x10\n\tpop %%ebp"
                     : "=a"(ax) : "b"(page << 8));
    return static_cast<uint8_t>(ax >> 8);
}

// int 10h AH=06h AL=0: blank the window CH,CL to DH,DL with attribute BH.
inline void blank_window(uint8_t attribute, uint8_t last_row, uint8_t last_column) {
    uint16_t ax;
    __asm__ volatile("movw $0x0600, %%ax\n\tpush %%ebp\n\tint $0x10\n\tpop %%ebp"
                     : "=a"(ax) : "b"(attribute << 8), "c"(0), "d"((last_row << 8) | last_column)
                     : "memory");
}

// int 10h AH=02h: cursor of page BH to row DH, column DL.
inline void set_cursor(uint8_t page, uint8_t row, uint8_t column) {
    uint16_t ax;
    __asm__ volatile("movb $0x02, %%ah\n\tpush %%ebp\n\tint $0x10\n\tpop %%ebp"
                     : "=a"(ax) : "b"(page << 8), "d"((row << 8) | column));
}

// int 21h AX=4400h: device information word of handle BX, in DX.
inline Result device_info(uint16_t handle) {
    uint16_t ax, dx;
    bool cf;
    __asm__ volatile("movw $0x4400, %%ax\n\tint $0x21" : "=a"(ax), "=d"(dx), "=@ccc"(cf) : "b"(handle));
    return {cf ? ax : dx, cf};
}

// int 21h AX=4406h: input status of handle BX: AL = FFh when a byte can be read.
inline Result input_status(uint16_t handle) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("movw $0x4406, %%ax\n\tint $0x21" : "=a"(ax), "=@ccc"(cf) : "b"(handle));
    return {static_cast<uint16_t>(ax & 0xFF), cf};
}

// int 21h AX=3000h: DOS version; BH is the OEM number (FDh on FreeDOS, EEh
// on the DR-DOS family: EDR-DOS, also where SETVER fakes the version).
const uint8_t OEM_FREEDOS = 0xFD;
const uint8_t OEM_DR_DOS = 0xEE;
inline uint8_t oem_number() {
    uint16_t ax;
    uint8_t oem;
    __asm__ volatile("movw $0x3000, %%ax\n\tint $0x21\n\tmovb %%bh, %b1" : "=a"(ax), "=q"(oem) : : "bx", "cx", "cc");
    return oem;
}

// int 21h AX=4452h, carry set: the DR-DOS family (DR DOS, Novell DOS,
// OpenDOS) clears the carry and gives its version in AX and DX; any other
// DOS leaves it set (an IOCTL call it does not know).
inline bool is_dr_dos() {
    uint16_t ax, dx;
    bool cf;
    __asm__ volatile("movw $0x4452, %%ax\n\tstc\n\tint $0x21" : "=a"(ax), "=d"(dx), "=@ccc"(cf));
    return !cf;
}

// The first word of the handler that interrupt vector `number` (a
// constant: its offset is in the instruction) points at, read straight
// through the vector table (no DOS call).
inline uint16_t handler_word(uint8_t number) {
    uint16_t value;
    __asm__ volatile("pushw %%es\n\tpushw $0\n\tpopw %%es\n\tlesw %%es:%c1, %%bx\n\tmovw %%es:(%%bx), %0\n\tpopw %%es"
                     : "=r"(value) : "i"(number * 4) : "bx", "memory");
    return value;
}

// int 21h AH=19h: current drive, 0 for A:.
inline uint8_t current_drive() {
    uint16_t ax;
    __asm__ volatile("movb $0x19, %%ah\n\tint $0x21" : "=a"(ax));
    return static_cast<uint8_t>(ax);
}

// int 21h AH=47h: current directory of drive DL (0 = current, 1 = A:) into
// the 64 bytes at DS:SI.
inline Result current_directory(uint8_t drive_number, char* buf64) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("movb $0x47, %%ah\n\tint $0x21" : "=a"(ax), "=@ccc"(cf)
                     : "d"(drive_number), "S"(buf64) : "memory");
    return {ax, cf};
}

// int 21h AH=60h: canonical full name of DS:SI into the 128 bytes at ES:DI.
inline Result canonical_name(const char* path, char* buf128) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("movb $0x60, %%ah\n\tint $0x21" : "=a"(ax), "=@ccc"(cf)
                     : "S"(path), "D"(buf128) : "memory");
    return {ax, cf};
}

// int 21h AH=36h: free space of drive DL (0 = current, 1 = A:); DX comes
// back as the total clusters.
struct DriveSpace {
    uint16_t sectors_per_cluster;  // FFFFh: invalid drive
    uint16_t free_clusters;
    uint16_t bytes_per_sector;
};
inline DriveSpace drive_space(uint8_t drive_number) {
    uint16_t ax, bx, cx;
    uint32_t dx = drive_number;
    __asm__ volatile("movb $0x36, %%ah\n\tint $0x21" : "=a"(ax), "=b"(bx), "=c"(cx), "+d"(dx)
                     : : "memory");
    return {ax, bx, cx};
}

// int 21h AH=4Ch: end the process with exit code AL.
[[noreturn]] inline void terminate(uint8_t code) {
    uint16_t ax = code;
    __asm__ volatile("movb $0x4C, %%ah\n\tint $0x21" : "+a"(ax));
    __builtin_unreachable();
}

// Our own segment (CS = DS = ES = SS).
inline uint16_t own_segment() {
    uint16_t seg;
    __asm__("mov %%cs, %0" : "=r"(seg));
    return seg;
}

// Reads a byte of memory outside our segment.
inline uint8_t far_peek_byte(uint16_t seg, uint16_t off) {
    uint8_t value;
    __asm__ volatile("pushw %%es\n\tmov %w1, %%es\n\tmovb %%es:(%k2), %0\n\tpopw %%es"
                     : "=q"(value) : "r"(seg), "r"(static_cast<uint32_t>(off)) : "memory");
    return value;
}

inline uint16_t far_peek_word(uint16_t seg, uint16_t off) {
    uint16_t value;
    __asm__ volatile("pushw %%es\n\tmov %w1, %%es\n\tmovw %%es:(%k2), %0\n\tpopw %%es"
                     : "=r"(value) : "r"(seg), "r"(static_cast<uint32_t>(off)) : "memory");
    return value;
}

// A byte or word of the BIOS data area at a constant offset: the segment
// pushed, the offset in the instruction (no registers to load for them).
inline uint8_t bda_byte(uint16_t off) {
    uint8_t value;
    __asm__ volatile("pushw %%es\n\tpushw %[seg]\n\tpopw %%es\n\tmovb %%es:%c[off], %0\n\tpopw %%es"
                     : "=q"(value) : [seg] "i"(BIOS_DATA_SEGMENT), [off] "i"(off) : "memory");
    return value;
}

inline uint16_t bda_word(uint16_t off) {
    uint16_t value;
    __asm__ volatile("pushw %%es\n\tpushw %[seg]\n\tpopw %%es\n\tmovw %%es:%c[off], %0\n\tpopw %%es"
                     : "=r"(value) : [seg] "i"(BIOS_DATA_SEGMENT), [off] "i"(off) : "memory");
    return value;
}

// Stores a word in memory outside our segment.
// A constant place (the reset flag) is pushed and written into the instruction.
inline void far_poke_word(uint16_t seg, uint16_t off, uint16_t value) {
    if (__builtin_constant_p(seg) && __builtin_constant_p(off)) {
        __asm__ volatile("pushw %%es\n\tpushw %[seg]\n\tpopw %%es\n\tmovw %w[value], %%es:%c[off]\n\tpopw %%es"
                         : : [seg] "i"(seg), [off] "i"(off), [value] "r"(value) : "memory");
        return;
    }
    __asm__ volatile("pushw %%es\n\tmov %w0, %%es\n\tmovw %w1, %%es:(%k2)\n\tpopw %%es"
                     : : "r"(seg), "r"(value), "r"(static_cast<uint32_t>(off)) : "memory");
}

// A far call to seg:off, through a far pointer in memory (offset, then
// segment), that does not come back.
[[noreturn]] inline void far_call(uint16_t seg, uint16_t off) {
    volatile uint16_t target[2] = {off, seg};
    __asm__ volatile("lcallw *%0" : : "m"(target) : "memory");
    __builtin_unreachable();
}

// A byte, word or double word of the program segment prefix (offsets in
// layout.h), through CS, which a .COM program shares with its PSP: one
// instruction with the offset in it (every caller passes a constant), and
// no C++ pointer to the low offsets the PSP has.
inline uint8_t psp_byte(uint16_t off) {
    uint8_t value;
    __asm__ volatile("movb %%cs:%c1, %0" : "=q"(value) : "i"(off) : "memory");
    return value;
}

inline uint16_t psp_word(uint16_t off) {
    uint16_t value;
    __asm__ volatile("movw %%cs:%c1, %0" : "=r"(value) : "i"(off) : "memory");
    return value;
}

inline uint32_t psp_dword(uint16_t off) {
    uint32_t value;
    __asm__ volatile("movl %%cs:%c1, %0" : "=r"(value) : "i"(off) : "memory");
    return value;
}

}  // namespace dos

#endif
