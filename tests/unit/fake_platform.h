// An in-memory PC for unit tests: console, keyboard, drives and files, with
// faults to inject into the file layer and the console.
#ifndef ZELKA_TESTS_FAKE_PLATFORM_H
#define ZELKA_TESTS_FAKE_PLATFORM_H

#include <setjmp.h>

#include <map>
#include <string>
#include <vector>

namespace fake {

struct Console {
    std::vector<std::string> writes[3];  // each write_handle call, per handle
    bool char_device[3] = {false, true, true};
    long fail_after[3] = {-1, -1, -1};  // bytes accepted before writes fail; -1 never
    std::string bytes(int handle) const;
};

struct FileFaults {
    bool open_read_fails = false;
    bool open_write_fails = false;
    bool alloc_fails = false;
    long write_fails_after = -1;   // bytes accepted, then -1
    long write_short_after = -1;   // bytes accepted, then short counts
    long read_fails_after = -1;    // bytes delivered, then -1
    bool close_fails = false;      // for files opened for writing
    long size_differs_by = 0;      // added to what file_size reports
    long free_room = -1;           // bytes free on the drive besides the old file's; -1 no limit
};

struct State {
    Console console;
    std::vector<int> keys;
    std::vector<unsigned> delays;
    bool breaks_caught = false;
    int break_after_calls = -1;  // break_pending turns true at this call; -1 never
    int break_calls = 0;
    bool committed = false;
    std::map<std::string, std::string> env;
    int drive = 2;
    std::map<int, std::string> cwd;   // drive -> current directory; missing = invalid
    std::map<std::string, std::string> files;  // upper-case full path -> bytes
    FileFaults faults;
    const char* own_config = nullptr;  // what own_config_name answers: the DOS the PC runs
    std::vector<unsigned> read_sizes;   // n asked by each file_read
    int open_handles = 0;
    int buffers_held = 0;
    std::map<unsigned, unsigned> poked;  // seg<<16|off -> value
    int break_in_delay = -1;  // a break arrives during this delay call (0: the first); -1 never
    // The machine's calls in their order: "catch_breaks", "clrscr",
    // "write 1", "open_write C:\AUTOEXEC.BAT", "close", "getch", "delay 5000",
    // "poke 0040:0072=1234", "commit", "far_call FFFF:0000", "end 99".
    std::vector<std::string> calls;
    int status = -1;       // end_process's status; -1 while running
    bool restarted = false;  // far_call reached
    // Armed, end_process and far_call jump here instead of ending the test.
    jmp_buf* ending = nullptr;
};

// A fresh state before every test.
State& state();
void reset();

}  // namespace fake

#endif
