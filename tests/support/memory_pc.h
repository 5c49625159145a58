// The in-memory PC: one implementation of platform/platform.h for the unit
// tests and every fuzz target. A test describes the machine (drives, files,
// directories and devices, the environment, keys, faults by kind and path,
// when a break arrives), runs the program's code on it, and reads the record
// of every platform call afterwards. A program end or a restart longjmps back
// into run(), which is safe because src/ has no destructors.
//
// Adding a platform function: one function at the end of memory_pc.cpp that
// calls tick() with its name, and a field in Pc or Record when it has state.
#ifndef ZELKA_TESTS_MEMORY_PC_H
#define ZELKA_TESTS_MEMORY_PC_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos_kinds.h"
#include "dos_paths.h"

namespace mempc {

enum NodeKind { FILE_NODE = 0, DIR_NODE = 1, DEVICE_NODE = 2 };

// The DOS a PC runs, and the startup file it reads in C:\ ahead of
// CONFIG.SYS ("" for none). DOSBox's own DOS reads none of C:'s startup
// files when it starts again.
enum DosKind {
    MS_DOS = zelka::MS_DOS_KIND,
    FREEDOS = zelka::FREEDOS_KIND,
    DR_DOS = zelka::DR_DOS_KIND,
    DOSBOX = 3,
    DOS_KINDS = 4
};
inline const char* own_config_of(int dos) {
    const char* name = zelka::own_config_of(static_cast<zelka::DosKind>(dos));
    return name != nullptr ? name : "";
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
    SIZE_WRONG = 9,        // its directory entry's size (entry_size) is reported off by
                           // param (as a signed number), -1 for 0
    ALLOC_FAILS = 10,      // no transfer buffer during copy number param (1 or 2)
    READ_FAILS_AT_END = 11,// the read at its end, the one that delivers nothing, fails
    SAME_FILE_MISSED = 12, // its canonical name cannot be had: a same-file test naming it says "different"
    OLD_TAIL_KEPT = 13,    // opening it for writing does not cut it: bytes past the new end stay
    OUT_FAILS_AFTER = 14,  // a write to standard output that would pass param bytes in all fails
    OUT_SHORT_AFTER = 15,  // ... falls short at param bytes (a redirected log on a full disk)
    ERR_FAILS_AFTER = 16,  // the same for standard error
    ERR_SHORT_AFTER = 17,
    CUT_AT = 18,           // it ends at byte param for its reads, though its size says more
                           // (a file cut while it is read, a source an image gave short)
    FAULT_KINDS = 19
};

// Kinds bound to no path.
inline bool is_console_fault(int kind) { return kind >= OUT_FAILS_AFTER && kind <= ERR_SHORT_AFTER; }
inline bool has_no_path(int kind) { return kind == ALLOC_FAILS || is_console_fault(kind); }

struct Fault {
    int kind;
    uint32_t param;
    std::string key;  // canonical path of the file (dospath::resolve), "" for the kinds without one
};

// A drive's allocation unit, and the units n bytes take.
const uint32_t ROOM_UNIT = 2048;
inline uint32_t units_of(size_t n, uint32_t unit = ROOM_UNIT) {
    return static_cast<uint32_t>((n + unit - 1) / unit);
}

// The machine. Files are keyed by canonical path; a drive's root is no node.
struct Pc {
    std::vector<std::string> args;  // the command line of a whole run (main's, not the PC's)
    std::map<std::string, std::string> env;
    int drive = 2;              // current drive, 0 for A:
    uint32_t drives = 1u << 2;  // bit n: drive n exists
    std::string cwd;            // current directory of the current drive ("WORK\SUB")
    bool char_device[3] = {false, false, true};  // per standard handle
    std::map<std::string, Node> nodes;  // every file, directory and device but the roots
    std::vector<Fault> faults;
    std::vector<int> keys;      // what getch returns, in order; Escape after them
    int dos = MS_DOS;           // the DOS the PC runs: one of the DosKind values
    std::map<int, uint32_t> room;  // free bytes of a drive that says how much it has ...
    uint32_t room_unit = ROOM_UNIT;  // ... in whole units of this many bytes
    // A break arrives at this platform call (1 = the first), counting every
    // call or, with break_on set, only the calls of that event letter
    // (see Record::events).
    long break_at_call = -1;
    char break_on = 0;
    // Other names of one file (hard or symbolic links): the key's path finds
    // the value's file, for every call and for the same-file tests.
    std::map<std::string, std::string> links;
    // Files that share storage no name shows (crossed FAT chains): writing
    // either, once closed, leaves its bytes over the start of the other.
    std::vector<std::pair<std::string, std::string>> crossed;
    int cut_delay = -1;         // or this delay call (1 = first) is cut ...
    uint32_t cut_after_ms = 0;  // ... after this long, by a break

    dospath::Drives paths() const { return dospath::Drives{drive, drives, cwd}; }
    const std::string* env_value(const std::string& name) const {
        auto it = env.find(name);
        return it == env.end() ? nullptr : &it->second;
    }
    bool used_faults() const {
        return !faults.empty() || !room.empty() || break_at_call >= 0 || cut_delay >= 0 || !links.empty() ||
               !crossed.empty();
    }
    bool console_faults() const {
        for (const Fault& f : faults) {
            if (is_console_fault(f.kind)) return true;
        }
        return false;
    }
    // A file (or a directory or device) and the directories above it.
    void put(const std::string& path, const std::string& bytes, NodeKind kind = FILE_NODE);

    // The file a canonical name stands for: a link's name is its file's.
    const std::string& linked(const std::string& key) const {
        auto link = links.find(key);
        return link != links.end() ? link->second : key;
    }
    // The file a path names; false when it names none of the PC's paths.
    bool file_of(const std::string& path, std::string& key) const {
        if (!dospath::resolve(paths(), path, key)) return false;
        key = linked(key);
        return true;
    }
    bool crossed_with(const std::string& a, const std::string& b) const {
        for (const auto& pair : crossed) {
            if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a)) return true;
        }
        return false;
    }
    // The file at key written and closed: its bytes over the start of every
    // file crossed with it.
    void spread_to_crossed(const std::string& key) {
        for (const auto& pair : crossed) {
            const std::string* other = pair.first == key ? &pair.second : pair.second == key ? &pair.first : nullptr;
            auto it = other != nullptr ? nodes.find(*other) : nodes.end();
            if (it == nodes.end()) continue;
            const std::string& bytes = nodes[key].bytes;
            std::string& shared = it->second.bytes;
            shared.replace(0, bytes.size() < shared.size() ? bytes.size() : shared.size(), bytes.substr(0, shared.size()));
        }
    }
};

// One copy as the file calls show it: a source opened for reading, maybe a
// destination opened for writing.
struct SeenCopy {
    std::string source;
    std::string dest;             // "" when none was opened for writing
    bool source_read_through = false;
    bool dest_closed_ok = false;
    bool same_file_said = false;  // same_file answered true for it
};

struct Poke {
    unsigned seg, off, value;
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

// What the run did, call by call.
struct Record {
    // Every platform call in its order, by name and what it names:
    //   "write 1", "is_char_device 1", "clrscr", "getch", "delay 5000",
    //   "catch_breaks", "break_pending", "getenv BOOTDIR", "current_drive",
    //   "current_directory 2", "open_read C:\ZELKA\DOS.BAT",
    //   "open_write C:\AUTOEXEC.BAT", "read 5", "file_write 6",
    //   "close_read C:\ZELKA\DOS.BAT", "close_write C:\AUTOEXEC.BAT",
    //   "close 9" (an unknown handle), "size C:\ZELKA\DOS.BAT" (of a handle),
    //   "entry_size C:\AUTOEXEC.BAT", "room_for C:\X",
    //   "names_one_file C:\AUTOEXEC.BAT C:\CONFIG.SYS", "mem_alloc", "mem_free", "poke 0040:0072=1234", "commit",
    //   "far_call FFFF:0000", "end 99".
    std::vector<std::string> calls;
    // The same, one letter per call:
    //   w console write  k key read  d delay  b break test  e environment  v drive
    //   o open  r read  x write  c close  s size  m memory  p reset-flag word
    //   y commit  z far call  q end  t catch_breaks  l clrscr  h is_char_device
    //   u room_for
    std::string events;
    std::vector<std::string> writes[3];  // each write_handle's bytes, per handle
    std::string console;                 // both handles in the order written
    std::string out, err;
    bool break_pending = false;
    Arrival arrival;
    int keys_read = 0;
    std::vector<int> keys_returned;
    std::vector<unsigned> waits;        // each delay's requested time
    long waited_ms = 0;                 // time actually waited
    std::vector<unsigned> read_sizes;   // n asked by each file_read
    bool failure_returned = false;      // a file or memory call answered with a failure
    std::vector<SeenCopy> copies;
    std::vector<std::string> opened_for_writing;
    std::vector<Poke> pokes;
    bool breaks_caught = false;
    bool breaks_caught_first = false;   // before any file or memory call
    // Console bytes written when the screen was last cleared, the reset-flag
    // word first stored and the disks last committed (-1: never); whether
    // the far call came after a commit.
    long console_at_clear = -1, console_at_poke = -1, console_at_commit = -1;
    bool committed_before_far_call = false;
    bool out_offered = false, err_offered = false;  // bytes handed to the handle, written or not
    // Per fault of the PC: whether it took effect, and in which copy (0 before
    // or outside the copies, 1 or 2).
    std::vector<bool> fault_fired;
    std::vector<int> fault_copy;
    int arrival_phase = -1;             // 0 before the copies, 1 and 2 in one, 4 key, 5 wait, 6 ending
    char arrival_event = 0;
    bool room_ran_out = false;          // a write fell short on a full drive
    bool room_refused = false;          // room_for said a file does not fit
    bool ended = false;                 // end_process
    bool restarted = false;             // far_call
    int status = -1;                    // end_process's status; -1 while running or after a restart
    int open_handles = 0;
    std::set<void*> buffers;            // work memory lent and not given back
    std::vector<std::string> misuse;    // calls the contract or the target forbids

    bool committed() const { return console_at_commit >= 0; }
};

// A fresh PC and record (no handle, no memory, no state of a run before),
// and fresh console streams.
void begin_run(const Pc& pc);
// The machine as it is now: a test may set it up after begin_run; its nodes
// are the files as the calls left them.
Pc& machine();
Record& record();

// Calls a target forbids: each such call is recorded as misuse and, when
// on_call is set, reported to it at once (a fuzz target aborts there). Names
// are those of Record::calls ("getch", "open_write", "poke", ...). Holds
// until changed; begin_run keeps it.
void forbid(const std::set<std::string>& names, void (*on_call)(const char* name) = nullptr);

// Runs fn(arg) on the PC; true when fn returned, false when the program
// ended or restarted the machine.
bool run(void (*fn)(void*), void* arg);

// A heap copy of exactly text.size() + 1 bytes, so that the sanitizer sees
// any read or write past the terminator; free it with free().
char* exact_copy(const std::string& text);

// The same for a callable.
template <class Step>
bool ends_in(Step step) {
    return !run([](void* p) { (*static_cast<Step*>(p))(); }, &step);
}

}  // namespace mempc

#endif
