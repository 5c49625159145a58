// Breaks on the Linux build: SIGINT, SIGTERM and SIGHUP stand for Ctrl-C and
// Ctrl-Break. None of them ever ends the program inside a copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "cases.h"
#include "pc_fixture.h"

namespace {

const std::string BAT = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string SYS = "FILES=30\r\n";
const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
const size_t PIPE_SIZE = 4096;

void dos_pair(const TempPc& pc) {
    pc.write("ZELKA/DOS.BAT", BAT);
    pc.write("ZELKA/DOS.SYS", SYS);
}

std::string first_copy() {
    return expect::panel("Warm", "DOS", "C:\\ZELKA") +
           expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size()));
}

std::string both_copies() {
    return first_copy() +
           expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size()));
}

// A one-page pipe as standard output with only `room` bytes free: the
// program's write that does not fit holds it still, at a known point of the run.
struct NarrowPipe {
    int r = -1, w = -1;
    std::string filler;
    explicit NarrowPipe(size_t room) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        r = fds[0];
        w = fds[1];
        ::fcntl(w, F_SETPIPE_SZ, static_cast<int>(PIPE_SIZE));
        filler.assign(PIPE_SIZE - room, '.');
        if (::write(w, filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) {
            throw std::runtime_error("filling the pipe");
        }
    }
    ~NarrowPipe() {
        ::close(r);
        if (w >= 0) ::close(w);
    }
    std::string drain() {
        std::string all;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(r, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
        return all.substr(std::min(filler.size(), all.size()));
    }
};

// True once the process sleeps in a write to a full pipe.
bool blocked_in_write(pid_t pid) {
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    for (int i = 0; i < 5000; ++i) {
        const std::string where = read_host_file(wchan);  // "pipe_write", "anon_pipe_write"
        if (where.size() >= 10 && where.compare(where.size() - 10, 10, "pipe_write") == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Holds the program in the write that would need more than `room` bytes,
// sends it the signal there, then lets it go on.
RunResult run_with_break_at_write(const TempPc& pc, size_t room, int sig, std::string& output) {
    NarrowPipe out(room);
    RunOptions o;
    o.args = {"DOS", "/DELAY=0"};
    o.stdout_fd = out.w;
    o.while_running = [&](pid_t pid) {
        ::close(out.w);
        out.w = -1;
        EXPECT_TRUE(blocked_in_write(pid));
        ::kill(pid, sig);
        output = out.drain();
    };
    return run_zelka(pc, o);
}

TEST(Breaks, BeforeTheFirstCopyTheRunEndsWithNothingTouched) {
    for (int sig : SIGNALS) {
        TempPc pc;
        dos_pair(pc);
        pc.write("AUTOEXEC.BAT", "old\r\n");
        std::string output;
        RunResult r = run_with_break_at_write(pc, 0, sig, output);  // held in the panel's write
        EXPECT_EQ(99, r.status) << strsignal(sig);
        EXPECT_EQ(expect::crlf(expect::panel("Warm", "DOS", "C:\\ZELKA")), output) << strsignal(sig);
        EXPECT_EQ("old\r\n", pc.read("AUTOEXEC.BAT")) << strsignal(sig);
        EXPECT_FALSE(pc.exists("CONFIG.SYS")) << strsignal(sig);
        EXPECT_EQ(-1, pc.reset_flag()) << strsignal(sig);
    }
}

// Held in the announcement of each copy: before the first copy starts, and
// after the first is done, before the second. Both copies are made either way.
TEST(Breaks, DuringTheCopiesAreHeldUntilBothAreDone) {
    const std::string panel = expect::panel("Warm", "DOS", "C:\\ZELKA");
    struct {
        const char* label;
        size_t room;  // what fits before the held write
    } const cases[] = {
        {"at the first copy's announcement", expect::crlf(panel).size() + 2},
        {"at the second copy's announcement", expect::crlf(first_copy()).size() + 2},
    };
    for (const auto& c : cases) {
        for (int sig : SIGNALS) {
            TempPc pc;
            dos_pair(pc);
            std::string output;
            RunResult r = run_with_break_at_write(pc, c.room, sig, output);
            EXPECT_EQ(99, r.status) << c.label << ", " << strsignal(sig);
            EXPECT_EQ(expect::crlf(both_copies()), output) << c.label << ", " << strsignal(sig);
            EXPECT_EQ(BAT, pc.read("AUTOEXEC.BAT")) << c.label << ", " << strsignal(sig);
            EXPECT_EQ(SYS, pc.read("CONFIG.SYS")) << c.label << ", " << strsignal(sig);
            EXPECT_EQ(-1, pc.reset_flag()) << c.label << ", " << strsignal(sig);  // and no restart
        }
    }
}

// True once the process sleeps in its wait.
bool sleeping(pid_t pid) {
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    for (int i = 0; i < 5000; ++i) {
        if (read_host_file(wchan).find("nanosleep") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(Breaks, DuringTheWaitCancelTheRestart) {
    for (int sig : SIGNALS) {
        TempPc pc;
        dos_pair(pc);
        RunOptions o;
        o.args = {"DOS"};  // the default five seconds
        const std::string waiting = expect::crlf(both_copies() + expect::delay_line(5));
        // From the moment the process sleeps in its wait, not from its start.
        std::chrono::steady_clock::time_point waiting_since;
        o.while_running = [&](pid_t pid) {
            for (int i = 0; i < 5000 && read_host_file(pc.folder() + "/stdout.txt") != waiting; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_TRUE(sleeping(pid)) << strsignal(sig);
            waiting_since = std::chrono::steady_clock::now();
            ::kill(pid, sig);
        };
        RunResult r = run_zelka(pc, o);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - waiting_since).count();
        EXPECT_EQ(99, r.status) << strsignal(sig);
        EXPECT_EQ(waiting, r.output) << strsignal(sig);
        EXPECT_EQ(-1, pc.reset_flag()) << strsignal(sig);
        // The break ends the wait at once, not after its five seconds.
        EXPECT_LT(took, 1.0) << strsignal(sig);
    }
}

}  // namespace
