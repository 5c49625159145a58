// A child process of the image drives' tools (mtools, qemu-storage-daemon,
// fusermount3): started from an argument vector (no shell), its standard
// input /dev/null, its output and error where asked; and waited for.
#ifndef ZELKA_HOST_SPAWN_H
#define ZELKA_HOST_SPAWN_H

#include <sys/types.h>

namespace zelka {
namespace host {

struct Spawn {
    const char* const* argv;  // argv[0] looked up on PATH unless it holds a '/'
    int out = -1;             // its standard output, -1 for /dev/null
    // Its standard error into this file, made or cut for it by the child;
    // null, or a file that cannot be made, for /dev/null.
    const char* err_file = nullptr;
    // A session of its own, SIGINT, SIGTERM and SIGHUP at their default
    // action: the terminal's Ctrl-C and hang-up reach the run alone, which
    // ends the child when it is done with it.
    bool own_session = false;
    void (*in_child)() = nullptr;  // the rest of its set-up, just before exec: async-signal-safe
};

// The child's pid, or -1 when it could not be forked (127 is the exit
// status of one that could not be started).
pid_t spawn(const Spawn& s);

// Waits for a child: its exit status, or -1 when a signal ended it or there
// is no such child.
int wait_exit(pid_t pid);

}  // namespace host
}  // namespace zelka

#endif
