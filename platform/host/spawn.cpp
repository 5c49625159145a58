#include "spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelka {
namespace host {

pid_t spawn(const Spawn& s) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (s.own_session) ::setsid();
    int null = ::open("/dev/null", O_RDWR);
    int err = s.err_file != nullptr ? ::open(s.err_file, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    ::dup2(null, 0);
    ::dup2(s.out >= 0 ? s.out : null, 1);
    ::dup2(err >= 0 ? err : null, 2);
    if (s.own_session) {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    }
    if (s.in_child != nullptr) s.in_child();
    ::execvp(s.argv[0], const_cast<char* const*>(s.argv));
    ::_exit(127);
}

int wait_exit(pid_t pid) {
    int status;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace host
}  // namespace zelka
