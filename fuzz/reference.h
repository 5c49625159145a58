// Plain reimplementations of the readers' rules, written for clarity rather
// than bounded memory, for the fuzz targets to hold the program against.
#ifndef ZELKA_FUZZ_REFERENCE_H
#define ZELKA_FUZZ_REFERENCE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace runpc {
struct Pc;
struct Arrival;
}

namespace ref {

// The drives paths resolve against: provided by the PC the target runs on.
struct Drives {
    int drive;        // current drive, 0 for A:
    uint32_t drives;  // bit n: drive n exists
    std::string cwd;  // current directory of the current drive
};
const Drives& drives();

bool is_white(unsigned char c);
std::string trim_lead(const std::string& s);
std::string trim_trail(const std::string& s);
std::string upper(const std::string& s);

// The delay conversion, by the C library's strtoll, clamped to 32 bits.
int32_t delay(const std::string& text);

// Full-path resolution against drives().
bool fullpath(const std::string& path, int maxlen, std::string& out);

struct Settings {
    int type = 2;  // WARM
    std::string name;
    std::string dir = "C:\\ZELKA";
    bool prompt = false;
    int32_t delay = 5000;
};

// What the command line makes of the settings: true when every argument is
// accepted; otherwise false, with the exact bytes written to standard error.
bool read_args(const std::vector<std::string>& args, Settings& s, std::string& err);

// What BOOTDIR makes of the directory.
std::string read_env(bool set, const std::string& value);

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
Run whole_run(const runpc::Pc& pc, const runpc::Arrival& arrival);

}  // namespace ref

#endif
