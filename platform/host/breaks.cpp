// Breaks on the simulated PC: SIGINT, SIGTERM and SIGHUP stand for Ctrl-C
// and Ctrl-Break. They never end the program; the run looks at them where it
// can stop cleanly. The host has no critical errors: its calls just fail.
#include <signal.h>
#include <string.h>

#include "breaks.h"
#include "platform.h"

namespace zelka {

namespace {

volatile sig_atomic_t break_arrived = 0;

void on_break(int) { break_arrived = 1; }

const int BREAK_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void catch_breaks() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_break;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait or a key read returns at once
    for (int sig : BREAK_SIGNALS) ::sigaction(sig, &sa, nullptr);
}

bool break_pending() { return break_arrived != 0; }

namespace host {

void block_breaks(sigset_t& previous) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : BREAK_SIGNALS) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &previous);
}

}  // namespace host
}  // namespace zelka
