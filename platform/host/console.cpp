// Console, wait and environment of the simulated PC.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "drive.h"
#include "platform.h"
#include "screen.h"

namespace zelka {

namespace {

// All of n bytes, unless the device fails or is full; returns the count written.
ssize_t write_all(int handle, const char* p, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(handle, p + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    return static_cast<ssize_t>(done);
}

// Through a UTF-8 terminal: piece by piece, each byte as the screen shows it.
// The count returned is of the program's bytes whose whole form was written.
int32_t write_for_screen(int handle, const unsigned char* bytes, uint16_t n) {
    const size_t PIECE = 256;
    char shown[PIECE * 3];
    uint16_t done = 0;
    while (done < n) {
        size_t left = static_cast<size_t>(n - done);
        size_t take = left < PIECE ? left : PIECE;
        size_t len = 0;
        for (size_t i = 0; i < take; ++i) len += host::cp437_to_utf8(bytes[done + i], shown + len);
        if (write_all(handle, shown, len) != static_cast<ssize_t>(len)) break;
        done = static_cast<uint16_t>(done + take);
    }
    return done > 0 || n == 0 ? done : -1;
}

}  // namespace

int32_t write_handle(int handle, const void* bytes, uint16_t n) {
    // A reader that went away must not end the program: the write just fails.
    static bool pipe_ignored = false;
    if (!pipe_ignored) {
        ::signal(SIGPIPE, SIG_IGN);
        pipe_ignored = true;
    }
    if (host::shows_cp437_as_utf8(handle)) {
        return write_for_screen(handle, static_cast<const unsigned char*>(bytes), n);
    }
    ssize_t done = write_all(handle, static_cast<const char*>(bytes), n);
    return done > 0 || n == 0 ? static_cast<int32_t>(done) : -1;
}

bool is_char_device(int handle) {
    struct stat st;
    return ::fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
}

void clrscr() {
    // The screen is the controlling terminal, never a redirected stream.
    int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;
    static const char home_and_clear[] = "\x1b[H\x1b[2J";
    ssize_t ignored = ::write(tty, home_and_clear, sizeof home_and_clear - 1);
    (void)ignored;
    ::close(tty);
}

// On a C: image no restart follows the wait. It is kept all the same, as
// ZELKA.COM keeps it with /NOBOOT: the run, its breaks and its status stay
// the DOS program's. The user is told at once, not after the wait.
void tell_the_wait_restarts_nothing() {
    static bool told = false;
    if (told || !host::pc_is_emulator()) return;
    told = true;
    static const char note[] =
        "zelka: C: is a disk image: nothing restarts after this wait, which is kept as ZELKA.COM keeps it "
        "with /NOBOOT; /DELAY=0 skips it\n";
    ssize_t ignored = ::write(STDERR_HANDLE, note, sizeof note - 1);
    (void)ignored;
}

bool delay(uint16_t ms) {
    if (break_pending()) return false;
    if (ms == 0) return true;
    tell_the_wait_restarts_nothing();
    timespec until;
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    // A break signal interrupts the sleep (no SA_RESTART); one that came just
    // before it began is seen by the check above or the one in the loop.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        if (break_pending()) return false;
    }
    return !break_pending();
}

const char* getenv(const char* name) {
    if (name == nullptr || *name == 0) return nullptr;
    return ::getenv(name);
}

}  // namespace zelka
