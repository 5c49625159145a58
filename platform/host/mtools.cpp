#include "mtools.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "exports.h"
#include "spawn.h"

namespace zelka {
namespace host {

namespace {

void keep(MtoolsOutput& out, const char* p, size_t n) {
    const size_t KEPT = MTOOLS_KEPT;
    size_t h = n < KEPT - out.head_len ? n : KEPT - out.head_len;
    memcpy(out.head + out.head_len, p, h);
    out.head_len += h;
    out.head[out.head_len] = 0;
    if (n >= KEPT) {
        memcpy(out.tail, p + n - KEPT, KEPT);
        out.tail_len = KEPT;
    } else {
        size_t drop = out.tail_len + n > KEPT ? out.tail_len + n - KEPT : 0;
        memmove(out.tail, out.tail + drop, out.tail_len - drop);
        out.tail_len -= drop;
        memcpy(out.tail + out.tail_len, p, n);
        out.tail_len += n;
    }
    out.tail[out.tail_len] = 0;
}

// In the child: our settings, not the user's ~/.mtoolsrc; the image is not
// checked against a drive geometry; listings in plain text, in the columns
// read here; long names seen and made. The run's records stay held.
void mtools_settings() {
    ::setenv("MTOOLSRC", "/dev/null", 1);
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("MTOOLS_DOTTED_DIR", "0", 1);
    ::setenv("MTOOLS_NO_VFAT", "0", 1);
    hold_exports_in_child();
}

}  // namespace

// In a session of its own: a Ctrl-C or a hang-up of the terminal reaches
// this program, which waits for the command to finish, and never an mtools
// command in the middle of changing the image. No terminal to ask questions
// on, no input, its messages discarded.
int run_mtools(const char* const* argv, MtoolsOutput* out) {
    int pipefd[2] = {-1, -1};
    if (out != nullptr) {
        out->head_len = out->tail_len = 0;
        out->head[0] = out->tail[0] = 0;
        if (::pipe2(pipefd, O_CLOEXEC) != 0) return -1;
    }
    Spawn s;
    s.argv = argv;
    s.out = pipefd[1];
    s.own_session = true;
    s.in_child = mtools_settings;
    pid_t pid = spawn(s);
    if (out != nullptr) ::close(pipefd[1]);
    if (pid < 0) {
        if (out != nullptr) ::close(pipefd[0]);
        return -1;
    }
    if (out != nullptr) {
        char buf[4096];
        while (true) {
            ssize_t n = ::read(pipefd[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            keep(*out, buf, static_cast<size_t>(n));
        }
        ::close(pipefd[0]);
    }
    return wait_exit(pid);
}

}  // namespace host
}  // namespace zelka
