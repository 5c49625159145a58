#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace child {

namespace {

void put_stream(int fd, int target) {
    if (fd == KEEP) return;
    if (fd == CLOSED) {
        ::close(target);
        return;
    }
    if (fd == NUL) fd = ::open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
    if (fd != target) {
        ::dup2(fd, target);
    } else {
        ::fcntl(fd, F_SETFD, 0);  // kept across the exec
    }
}

double now_s() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

}  // namespace

pid_t start(const Command& command) {
    if (command.argv.empty()) return -1;
    // Made before the fork: nothing but system calls in the child.
    std::vector<std::string> copy = command.argv;
    std::vector<char*> args;
    for (std::string& a : copy) args.push_back(&a[0]);
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid != 0) return pid < 0 ? -1 : pid;
    if (command.in_child) command.in_child();
    // Output first: an input descriptor numbered 1 or 2 must not be lost.
    const int in = command.in >= 0 ? ::fcntl(command.in, F_DUPFD_CLOEXEC, 3) : command.in;
    put_stream(command.out, 1);
    put_stream(command.err, 2);
    put_stream(in, 0);
    if (!command.dir.empty() && ::chdir(command.dir.c_str()) != 0) ::_exit(126);
    if (command.clear_env) ::clearenv();
    for (const std::string& name : command.unset) ::unsetenv(name.c_str());
    for (const auto& v : command.env) ::setenv(v.first.c_str(), v.second.c_str(), 1);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

int status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : -1;
}

int wait(pid_t pid) {
    int s = 0;
    if (pid <= 0 || ::waitpid(pid, &s, 0) != pid) return -1;
    return status_of(s);
}

bool ended(pid_t pid, int* status) {
    int s = 0;
    if (pid <= 0 || ::waitpid(pid, &s, WNOHANG) != pid) return false;
    if (status) *status = status_of(s);
    return true;
}

bool wait_for(pid_t pid, double seconds, int* status) {
    const double until = now_s() + seconds;
    while (!ended(pid, status)) {
        if (now_s() >= until) return false;
        ::usleep(10000);
    }
    return true;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

Ran run(Command command, bool errors_too) {
    Ran r;
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return r;
    command.out = pipefd[1];
    if (errors_too) command.err = pipefd[1];
    const pid_t pid = start(command);
    ::close(pipefd[1]);
    if (pid < 0) {
        ::close(pipefd[0]);
        return r;  // and no wait for some other child
    }
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    ::close(pipefd[0]);
    r.status = wait(pid);
    return r;
}

Ran shell(const std::string& command, bool errors_too) {
    Command s;
    s.argv = {"sh", "-c", command};
    s.err = KEEP;
    return run(s, errors_too);
}

}  // namespace child
