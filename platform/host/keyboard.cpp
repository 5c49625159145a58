// Key reading on the simulated PC: a terminal in raw mode gives PC key codes,
// anything else gives its bytes as they stand.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "breaks.h"
#include "platform.h"

namespace zelka {

namespace {

const int END_OF_INPUT = KEY_ESCAPE;  // nobody there to confirm a restart
int pending_scan = -1;             // second code of a two-code key

struct Sequence {
    const char* text;  // what follows ESC
    int scan;          // PC scan code
};

const Sequence sequences[] = {
    {"[A", 72},   {"[B", 80},   {"[C", 77},   {"[D", 75},   {"[H", 71},   {"[F", 79},
    {"OA", 72},   {"OB", 80},   {"OC", 77},   {"OD", 75},   {"OH", 71},   {"OF", 79},
    {"[1~", 71},  {"[4~", 79},  {"[2~", 82},  {"[3~", 83},  {"[5~", 73},  {"[6~", 81},
    {"OP", 59},   {"OQ", 60},   {"OR", 61},   {"OS", 62},   {"[11~", 59}, {"[12~", 60},
    {"[13~", 61}, {"[14~", 62}, {"[15~", 63}, {"[17~", 64}, {"[18~", 65}, {"[19~", 66},
    {"[20~", 67}, {"[21~", 68}, {"[23~", 133}, {"[24~", 134},
};

// Waits until fd can be read, or a break arrives: false for the break. The
// break signals stay blocked up to ppoll, so none slips in before the wait.
bool readable_unless_break(int fd) {
    sigset_t previous;
    host::block_breaks(previous);
    bool readable = false;
    if (!break_pending()) {
        pollfd p = {fd, POLLIN, 0};
        readable = ::ppoll(&p, 1, nullptr, &previous) > 0;
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return readable && !break_pending();
}

bool byte_within(int fd, int ms, unsigned char& c) {
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0 && ::read(fd, &c, 1) == 1;
}

bool same(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

// After ESC: the rest of an escape sequence, if one follows at once.
int read_after_escape(int fd) {
    char seq[8];
    int n = 0;
    unsigned char c;
    while (n < 7 && byte_within(fd, 30, c)) {
        seq[n++] = static_cast<char>(c);
        if (n >= 2 && ((c >= 'A' && c <= 'Z') || c == '~')) break;
    }
    if (n == 0) return KEY_ESCAPE;
    seq[n] = 0;
    pending_scan = 0;  // an unknown sequence still continues, like any other key
    for (const Sequence& s : sequences) {
        if (same(s.text, seq)) pending_scan = s.scan;
    }
    return 0;
}

int read_terminal_key(int fd) {
    termios saved;
    ::tcgetattr(fd, &saved);
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
    unsigned char c = 0;
    int key = readable_unless_break(fd) && ::read(fd, &c, 1) == 1 ? c : END_OF_INPUT;
    if (key == KEY_ESCAPE && !break_pending()) key = read_after_escape(fd);
    ::tcsetattr(fd, TCSANOW, &saved);
    return key;
}

}  // namespace

int getch() {
    if (pending_scan >= 0) {
        int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    if (::isatty(STDIN_HANDLE)) return read_terminal_key(STDIN_HANDLE);
    unsigned char c;
    return readable_unless_break(STDIN_HANDLE) && ::read(STDIN_HANDLE, &c, 1) == 1 ? c
                                                                                  : END_OF_INPUT;
}

}  // namespace zelka
