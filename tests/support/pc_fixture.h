// A simulated PC in a temporary folder, and runs of the Linux build on it.
#ifndef ZELKA_TESTS_PC_FIXTURE_H
#define ZELKA_TESTS_PC_FIXTURE_H

#include <sys/types.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "cases.h"

class TempPc {
public:
    TempPc();
    ~TempPc();
    TempPc(const TempPc&) = delete;
    TempPc& operator=(const TempPc&) = delete;

    const std::string& folder() const { return folder_; }
    std::string host_path(const std::string& c_path) const;  // "ZELKA/DOS.BAT" on C:
    void write(const std::string& c_path, const std::string& bytes) const;
    bool exists(const std::string& c_path) const;
    std::string read(const std::string& c_path) const;
    // The reset-flag word from BDA.BIN, or -1 when there is no such file.
    int reset_flag() const;

private:
    std::string folder_;
};

struct RunResult {
    int status = -1;       // exit status, or 128 + signal
    std::string output;    // both streams into one file, when `merged`
    std::string out, err;  // each stream alone otherwise
};

struct RunOptions {
    std::vector<std::string> args;
    const char* bootdir = nullptr;
    std::string cwd;              // on C:, "" for the root
    std::string input;
    bool merged = true;           // stdout and stderr into one file
    std::string stdout_path;      // instead of a capture file: e.g. "/dev/null", "/dev/full"
    bool close_stdout = false;
    bool stdout_pipe_closed = false;  // a pipe whose reader has gone
    long file_size_limit = -1;    // bytes any file may grow to; writes past it fail
    int stdout_fd = -1;           // a descriptor of the test's as standard output (and error)
    std::function<void(pid_t)> while_running;  // called once the program is started
    std::string zelka_pc;         // ZELKA_PC instead of the PC folder (a disk image)
    std::vector<std::pair<std::string, std::string>> env;  // more variables, e.g. ZELKA_A
};

// Runs build/zelka on the PC and waits for it.
RunResult run_zelka(const TempPc& pc, const RunOptions& options);

std::string read_host_file(const std::string& path);

// The folder below a run's TMPDIR where runs on an image of QEMU's other
// formats keep a record of each export.
std::string export_records(const std::string& tmpdir);
// What such runs left behind under tmpdir: records, mounts, daemons, a line
// each ("" for nothing).
std::string export_leftovers(const std::string& tmpdir);

#endif
