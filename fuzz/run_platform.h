// The in-memory PC a whole run of the program meets: files and faults from
// the fuzz input, a console that records every byte, keys, waits that are
// recorded instead of slept, breaks that arrive where the input says, and an
// end of the program or a restart that longjmps back into the target.
#ifndef ZELKA_FUZZ_RUN_PLATFORM_H
#define ZELKA_FUZZ_RUN_PLATFORM_H

#include <set>
#include <string>
#include <vector>

#include "run_model.h"

namespace runpc {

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

struct Record {
    std::map<std::string, Node> nodes;  // the files as they are now
    std::string console;                // both handles in the order written
    std::string out, err;
    long calls = 0;
    bool break_pending = false;
    Arrival arrival;
    int keys_read = 0;
    std::vector<int> keys_returned;
    std::vector<unsigned> waits;        // each delay's requested time
    long waited_ms = 0;                 // time actually waited
    bool failure_returned = false;      // a file or memory call answered with a failure
    std::vector<SeenCopy> copies;
    std::vector<std::string> opened_for_writing;
    std::vector<Poke> pokes;
    std::string events;                 // one letter per call: see run_platform.cpp
    bool breaks_caught_first = false;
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
    int arrival_phase = -1;             // see phase_now() in run_platform.cpp
    char arrival_event = 0;
    bool lent = false;                  // the one block of work memory is out
    bool room_ran_out = false;          // a write fell short on a full drive
    bool room_refused = false;          // room_for said a file does not fit
    bool ended = false;                 // end_process
    bool restarted = false;             // far_call
    int status = -1;
    int open_handles = 0;
    std::set<void*> buffers;
    std::vector<std::string> misuse;    // calls the contract forbids
};

// Makes pc the PC of the next run and clears the record.
void begin_run(const Pc& pc);
const Pc& current_pc();
Record& record();

// Runs fn(arg) on the PC with fresh console streams; true when fn returned,
// false when the program ended or restarted the machine.
bool run(void (*fn)(void*), void* arg);

}  // namespace runpc

#endif
