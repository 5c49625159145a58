// Child processes of the tests: one way to start a program with its
// standard streams, folder and variables, to wait for it and to end it.
#ifndef ZELKA_TESTS_CHILD_H
#define ZELKA_TESTS_CHILD_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace child {

// For a standard stream of the child: /dev/null, the test's own, or none.
const int NUL = -1;
const int KEEP = -2;
const int CLOSED = -3;

struct Command {
    std::vector<std::string> argv;  // argv[0] looked up in PATH unless it holds a '/'
    std::string dir;                // its working folder; "" keeps the test's
    // A descriptor of the test's for its standard input, output and error, or
    // one of the three above.
    int in = NUL, out = NUL, err = NUL;
    bool clear_env = false;  // no variable of the test's
    std::vector<std::string> unset;
    std::vector<std::pair<std::string, std::string>> env;  // set last
    // Run in the child first, before the streams are put in place: a
    // session of its own, a terminal, limits.
    std::function<void()> in_child;
};

// Starts it; its pid, or -1 when no process could be made (never 0, the
// child's own value). A program that cannot be run ends with 127, a folder
// that cannot be entered with 126.
pid_t start(const Command& command);

// Its exit status, 128 + the signal where one ended it, -1 where there is
// no such child.
int status_of(int wait_status);
int wait(pid_t pid);
// Whether it has ended, without waiting; its status into *status then.
bool ended(pid_t pid, int* status = nullptr);
// Waits up to `seconds` for its end; false when it still runs.
bool wait_for(pid_t pid, double seconds, int* status = nullptr);
// SIGKILL and the wait; nothing for pid <= 0 (which would signal a whole
// process group, or every process the user may signal).
void stop(pid_t pid);

struct Ran {
    int status = -1;  // as wait() gives it; -1 also when it could not start
    std::string out;  // its standard output (and error, where asked), byte for byte
};
// Runs it to its end, reading its standard output through a pipe, and its
// standard error into the same pipe with errors_too.
Ran run(Command command, bool errors_too = false);
// A shell command line run by sh -c, so (sh's own streams as above).
Ran shell(const std::string& command, bool errors_too = false);

}  // namespace child

#endif
