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

struct RunCase {
    std::string label;
    std::vector<std::string> args;     // argv[1..]; a DOS command tail quotes those with blanks
    std::vector<PcFile> files;         // drive C: before the run
    const char* bootdir;               // BOOTDIR, or nullptr when unset
    std::string cwd;                   // current directory on C: ("" for the root)
    std::string input;                 // standard input (keys); empty means end of input
    int status;                        // exit status (0 after a restart as well)
    std::string output;                // standard output and error in one file, CR LF
    std::vector<PcFile> after;         // files expected afterwards
    std::vector<std::string> absent;   // paths that must not exist afterwards
    int reset_flag;                    // -1: no restart; 0x1234 warm; 0 cold
    // The DOS the PC runs, where the case depends on it: "" any DOS (no
    // startup file of a DOS's own in C:\), else "MS-DOS", "FreeDOS" (reads
    // C:\FDCONFIG.SYS ahead of CONFIG.SYS) or "DR-DOS" (C:\DCONFIG.SYS). The
    // simulated PC says it in DOS.TXT; DOSBox runs MS-DOS only.
    std::string dos = "";
};

const std::vector<RunCase>& run_cases();

// Whether the case holds on a PC running `dos` ("" when the suite cannot
// tell which DOS it boots): a case for any DOS holds everywhere.
inline bool holds_on(const RunCase& c, const std::string& dos) { return c.dos.empty() || c.dos == dos; }

// Test output names a case by its label.
inline void PrintTo(const RunCase& c, std::ostream* os) { *os << c.label; }

#endif
