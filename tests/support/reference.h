// Plain reimplementations of the readers' rules and of a whole run, written
// for clarity rather than bounded memory, for the fuzz targets and the
// replay to hold the program against.
#ifndef ZELKA_TESTS_REFERENCE_H
#define ZELKA_TESTS_REFERENCE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "memory_pc.h"
#include "dos_paths.h"

namespace ref {

bool is_white(unsigned char c);
std::string trim_lead(const std::string& s);
std::string trim_trail(const std::string& s);
using dospath::upper;

// The delay conversion, by the C library's strtoll, clamped to 32 bits.
int32_t delay(const std::string& text);

struct Settings {
    int type = 2;  // WARM
    std::string name;
    std::string dir = "C:\\ZELKA";
    bool prompt = false;
    int32_t delay = 5000;
};

// What the command line makes of the settings: true when every argument is
// accepted; otherwise false, with the exact bytes written to standard error.
bool read_args(const dospath::Drives& d, const std::vector<std::string>& args, Settings& s, std::string& err);

// What BOOTDIR makes of the directory; value null when it is unset.
std::string read_env(const dospath::Drives& d, const std::string* value);

// What a whole run from main must do on the PC of a run.
struct Run {
    std::string out, err, console;  // standard output, standard error, both in order
    bool restarts = false;          // ends in a restart ...
    bool warm = false;              // ... warm, or cold
    int status = -1;                // otherwise the exit status
    Settings settings;
    bool reached_copies = false;    // past the panel, into the copies
    long wait_ms = -1;              // the whole wait, when the run waits uncut
    // Per destination (0 AUTOEXEC.BAT, 1 CONFIG.SYS): it must be as before,
    // its copy never attempted or failed before the destination was opened.
    bool dest_untouched[2] = {true, true};
    // A copy whose files the same-file test cannot tell apart (their canonical
    // name cannot be had) may stop there or go on: from it on, the console,
    // the status and the files of the two startup files are not foretold.
    bool foretold = true;
};

// The run on pc, given where a break arrived (if it did).
Run whole_run(const mempc::Pc& pc, const mempc::Arrival& arrival);

}  // namespace ref

#endif
