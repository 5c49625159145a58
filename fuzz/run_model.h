// The PC of a whole run, as the fuzz input describes it: the command line,
// BOOTDIR, the drives and files, the faults the platform injects, the keys,
// and when a break arrives. Shared by the in-memory platform that runs the
// program, the reference that says what the run must write, and the replay
// of the same runs on other PCs; nothing here calls the program's code.
#ifndef ZELKA_FUZZ_RUN_MODEL_H
#define ZELKA_FUZZ_RUN_MODEL_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace runpc {

enum NodeKind { FILE_NODE = 0, DIR_NODE = 1, DEVICE_NODE = 2 };

// The DOS a PC runs, and the startup file it reads in C:\ ahead of
// CONFIG.SYS ("" for none).
enum DosKind { MS_DOS = 0, FREEDOS = 1, DR_DOS = 2, DOS_KINDS = 3 };
inline const char* own_config_of(int dos) {
    return dos == FREEDOS ? "FDCONFIG.SYS" : dos == DR_DOS ? "DCONFIG.SYS" : "";
}

struct Node {
    NodeKind kind = FILE_NODE;
    std::string bytes;
    bool read_only = false;
};

// What a fault does to the file it is bound to (or, for ALLOC_FAILS, to the
// transfer buffer of the copy numbered param; for the console kinds, to a
// standard handle, no path).
enum FaultKind {
    OPEN_READ_FAILS = 1,   // the file cannot be opened for reading
    OPEN_WRITE_FAILS = 2,  // ... nor for writing
    READ_FAILS_AT = 3,     // a read that would deliver byte param fails
    WRITE_FAILS_AFTER = 4, // a write that would pass param bytes in all fails
    WRITE_SHORT_AFTER = 5, // ... falls short at param bytes (a full disk)
    CLOSE_FAILS = 6,       // closing the file after writing fails, nothing lost
    HELD_WRITE_LOST = 7,   // writes past param bytes are held, lost, and the close fails
    READER_CLOSE_FAILS = 8,// closing it after reading fails (nothing is lost)
    SIZE_WRONG = 9,        // its size is reported off by (param % 7) - 3, -1 for 0
    ALLOC_FAILS = 10,      // no transfer buffer during copy number param
    READ_FAILS_AT_END = 11,// the read at its end, the one that delivers nothing, fails
    SAME_FILE_MISSED = 12, // its canonical name cannot be had: a same-file test naming it says "different"
    OLD_TAIL_KEPT = 13,    // opening it for writing does not cut it: bytes past the new end stay
    OUT_FAILS_AFTER = 14,  // a write to standard output that would pass param bytes in all fails
    OUT_SHORT_AFTER = 15,  // ... falls short at param bytes (a redirected log on a full disk)
    ERR_FAILS_AFTER = 16,  // the same for standard error
    ERR_SHORT_AFTER = 17,
    FAULT_KINDS = 18
};

// Kinds bound to no path.
inline bool is_console_fault(int kind) { return kind >= OUT_FAILS_AFTER && kind <= ERR_SHORT_AFTER; }
inline bool has_no_path(int kind) { return kind == ALLOC_FAILS || is_console_fault(kind); }

struct Fault {
    int kind;
    uint32_t param;
    std::string key;  // canonical path of the file ("" for ALLOC_FAILS)
};

// Keys are canonical paths: drive letter, ":\", upper-case components joined
// by "\" ("C:\ZELKA\DOS.BAT"); a drive's root is "C:\".
struct Pc {
    std::vector<std::string> args;
    bool has_bootdir = false;
    std::string bootdir;
    int drive = 2;              // current drive, 0 for A:
    uint32_t drives = 1u << 2;  // bit n: drive n exists; C: always does
    std::string cwd;            // current directory of the current drive ("WORK\SUB")
    bool stdout_is_device = false;
    std::map<std::string, Node> nodes;  // every file and directory but the roots
    std::vector<Fault> faults;
    std::vector<int> keys;      // what getch returns, in order; Escape after them
    std::map<int, uint32_t> room;  // free bytes of a drive that says how much it has
    int dos = 0;                // the DOS the PC runs: one of the DosKind values
    long break_at_call = -1;    // a break arrives at this platform call (1 = first)
    int cut_delay = -1;         // or this delay call (1 = first) is cut ...
    uint32_t cut_after_ms = 0;  // ... after this long, by a break
    bool used_faults() const {
        return !faults.empty() || !room.empty() || break_at_call >= 0 || cut_delay >= 0;
    }
    bool console_faults() const {
        for (const Fault& f : faults) {
            if (is_console_fault(f.kind)) return true;
        }
        return false;
    }
};

// Where the run was when the break arrived: the console bytes written by
// then (a break arriving during a console write comes after its bytes), the
// keys read, and whether the run had begun to end (the reset-flag word
// written, or the program ending).
struct Arrival {
    bool happened = false;
    size_t console_at = 0;
    int keys_read = 0;
    bool ending = false;
};

// The input format, a list of records, each a tag byte and its fields; a
// text field ends at 0x00 (or the input's end), n is a little-endian number:
//   'A' text         an argument
//   'E' text         BOOTDIR is set to the text
//   'D' b text       current drive b % 26 (made to exist) and its current directory
//   'V' b            bits of b: drives D: to K: exist
//   'O'              standard output is a device
//   'F' k s3 r text  a file at the text path: k % 4 = 0 file, 1 directory,
//                    2 device, 3 read-only file; s3 its size (three bytes, at
//                    most MAX_FILE), r the seed of its bytes
//   'X' k p3 text    a fault of kind k % FAULT_KINDS with param p3 on the text path
//   'K' n bytes      n keys
//   'B' n2           a break arrives at platform call n2
//   'C' n ms2        delay call n is cut after ms2 milliseconds
//   'R' b n3         drive b % 26 has n3 bytes free, in whole units of ROOM_UNIT
//   'H' b            the PC runs DOS b % DOS_KINDS (MS-DOS without it)
// Any other byte is skipped. A break needs the console whole to tell where
// it arrived: with a console fault, 'B' and 'C' are ignored. Paths resolve against the current drive and
// directory; a file's missing directories are made.
Pc decode(const uint8_t* data, size_t size);

const size_t MAX_FILE = 300000;

// A drive's allocation unit, and the units n bytes take.
const uint32_t ROOM_UNIT = 2048;
inline uint32_t units_of(size_t n) { return static_cast<uint32_t>((n + ROOM_UNIT - 1) / ROOM_UNIT); }

// Canonical key of a DOS path: false for an invalid drive, a ".." above the
// root, or a wildcard. Empty components and "." are skipped.
bool resolve(const Pc& pc, const std::string& path, std::string& key);

// The drive's root, or a directory among the nodes.
bool is_directory(const std::map<std::string, Node>& nodes, const std::string& key);
// The directory holding key ("C:\" for "C:\X").
std::string parent_of(const std::string& key);
// DOS's device names (NUL, CON, PRN, AUX, CLOCK$, COM1-4, LPT1-3), with any
// extension, in any directory.
bool is_device_name(const std::string& key);

// A file's bytes: CR, LF, 0x1A, 0x00 and 0xFF among printable ones.
std::string file_bytes(size_t size, unsigned seed);

}  // namespace runpc

#endif
