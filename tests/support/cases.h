// End-to-end cases of whole runs, shared by the Linux and the DOSBox suites:
// one table of inputs with the exact bytes each run must write.
#ifndef ZELKA_TESTS_CASES_H
#define ZELKA_TESTS_CASES_H

#include <ostream>
#include <string>
#include <vector>

#include "bytes.h"
#include "expect.h"

struct PcFile {
    std::string path;  // on drive C:, '/'-separated, e.g. "ZELKA/DOS.BAT"
    std::string bytes;
};

// RunCase::reset_flag of a run that never restarts the PC.
const int NO_RESTART = -1;

// One run and what it must do. A row is made from its label, and the
// with_* functions set each other field by its name and return the row;
// every field has a default, and the makers of cases.cpp fill in the rest
// of a usual row, so that a row shows only what sets it apart.
struct RunCase {
    explicit RunCase(std::string name) : label(std::move(name)) {}

    std::string label;                  // names the row's tests
    std::vector<std::string> args = {};  // argv[1..]; a DOS command tail quotes those with blanks
    std::vector<PcFile> files = {};     // drive C: before the run
    const char* bootdir = nullptr;      // BOOTDIR, or nullptr when unset
    std::string cwd = "";               // current directory on C: ("" for the root)
    std::string input = "";             // standard input (keys); empty means end of input
    int status = 0;                     // exit status (0 after a restart as well)
    std::string output = "";            // standard output and error in one file, CR LF
    std::vector<PcFile> after = {};     // files expected afterwards
    std::vector<std::string> absent = {};  // paths that must not exist afterwards
    int reset_flag = NO_RESTART;        // NO_RESTART, 0x1234 warm or 0 cold
    // The DOS the PC runs, where the case depends on it: "" any DOS (no
    // startup file of a DOS's own in C:\), else "MS-DOS", "FreeDOS" (reads
    // C:\FDCONFIG.SYS ahead of CONFIG.SYS), "DR-DOS" (C:\DCONFIG.SYS) or
    // "DOSBox" (DOSBox's own DOS, which answers as MS-DOS does but reads no
    // startup file of C: when it starts again). The simulated PC says it in
    // DOS.TXT; a machine that boots a DOS runs the cases of its own
    // (Machine::dos): DOSBox "DOSBox" and the "MS-DOS" ones, FreeDOS's boot
    // disks FreeDOS.
    std::string dos = "";

    RunCase& with_args(const std::vector<std::string>& values) {
        args = values;
        return *this;
    }
    RunCase& with_files(const std::vector<PcFile>& drive) {
        files = drive;
        return *this;
    }
    RunCase& with_bootdir(const char* value) {
        bootdir = value;
        return *this;
    }
    RunCase& with_cwd(const std::string& dir) {
        cwd = dir;
        return *this;
    }
    RunCase& with_input(const std::string& keys) {
        input = keys;
        return *this;
    }
    RunCase& with_status(int value) {
        status = value;
        return *this;
    }
    RunCase& with_output(const std::string& bytes) {
        output = bytes;
        return *this;
    }
    RunCase& with_after(const std::vector<PcFile>& drive) {
        after = drive;
        return *this;
    }
    RunCase& with_absent(const std::vector<std::string>& paths) {
        absent = paths;
        return *this;
    }
    RunCase& with_reset_flag(int flag) {
        reset_flag = flag;
        return *this;
    }
    RunCase& with_dos(const std::string& name) {
        dos = name;
        return *this;
    }
};

const std::vector<RunCase>& run_cases();

// Whether the case holds on a PC running `dos` ("" when the suite cannot
// tell which DOS it boots): a case for any DOS holds everywhere.
inline bool holds_on(const RunCase& c, const std::string& dos) {
    return c.dos.empty() || c.dos == dos || (dos == "DOSBox" && c.dos == "MS-DOS");
}

// Test output names a case by its label.
inline void PrintTo(const RunCase& c, std::ostream* os) { *os << c.label; }

#endif
