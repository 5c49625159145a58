// Runs on a terminal: the screen is cleared, keys arrive raw and unechoed,
// and cursor and function keys come as PC key codes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "cases.h"
#include "pc_fixture.h"

namespace {

const char CLEAR_SCREEN[] = "\x1b[H\x1b[2J";
const std::string BAT = "@ECHO OFF\r\n";
const std::string SYS = "FILES=30\r\n";

struct TerminalRun {
    int status = -1;
    std::string screen;
};

// Reads what the terminal shows until `until` appears (or EOF, or 5 s).
void read_screen(int master, std::string& screen, const std::string& until) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (until.empty() || screen.find(until) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now()).count());
        pollfd p = {master, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0) return;
        char buf[4096];
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) return;  // the program closed the terminal
        screen.append(buf, static_cast<size_t>(n));
    }
}

// A key typed before the program reads it would be echoed by the terminal
// itself; type like a user who waits for the request, once the read is under way.
void wait_for_key_read(int master) {
    for (int i = 0; i < 2000; ++i) {
        termios t;
        if (::tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) == 0) return;
        ::usleep(1000);
    }
}

TerminalRun run_on_terminal(const TempPc& pc, std::vector<std::string> args, const std::string& keys) {
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        termios t;
        ::tcgetattr(0, &t);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // show the bytes as written
        ::tcsetattr(0, TCSANOW, &t);
        if (::chdir(pc.host_path("").c_str()) != 0) ::_exit(126);
        ::setenv("ZELKA_PC", pc.folder().c_str(), 1);
        ::unsetenv("BOOTDIR");
        std::string program = ZELKA_BINARY;
        std::vector<char*> argv{&program[0]};
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    TerminalRun r;
    read_screen(master, r.screen, "continue\r\n");
    wait_for_key_read(master);
    if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return r;
    read_screen(master, r.screen, "");
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ::close(master);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return r;
}

TEST(Terminal, KeysAtTheConfirmation) {
    struct {
        const char* label;
        std::string keys;
        int status;
    } const cases[] = {
        {"Escape alone", "\x1b", 99},
        {"a letter", "x", 0},
        {"Enter", "\r", 0},
        {"Ctrl-C", "\x03", 0},
        {"cursor up", "\x1b[A", 0},
        {"F1", "\x1bOP", 0},
        {"Delete", "\x1b[3~", 0},
        {"an unknown sequence", "\x1b[99~", 0},
    };
    const std::string asked = expect::crlf(
        expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
        expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
        expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size())) +
        expect::prompt());
    for (const auto& c : cases) {
        TempPc pc;
        pc.write("ZELKA/DOS.BAT", BAT);
        pc.write("ZELKA/DOS.SYS", SYS);
        TerminalRun r = run_on_terminal(pc, {"DOS", "/NOBOOT", "/PROMPT", "/DELAY=0"}, c.keys);
        EXPECT_EQ(c.status, r.status) << c.label;
        // Nothing echoed: the key never shows on the screen.
        std::string screen = CLEAR_SCREEN + asked + (c.status == 0 ? expect::crlf(expect::delay_line(0)) : "");
        EXPECT_EQ(screen, r.screen) << c.label;
    }
}

// The one child of a process, once it has one.
pid_t child_of(pid_t parent) {
    const std::string children =
        "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    for (int i = 0; i < 2000; ++i) {
        const std::string list = read_host_file(children);
        if (!list.empty()) return static_cast<pid_t>(std::stol(list));
        ::usleep(1000);
    }
    return -1;
}

TEST(Terminal, TerminalSettingsAreRestored) {
    struct {
        const char* label;
        int sig;  // 0: a key answers the question
        const char* status;
    } const cases[] = {
        {"a key", 0, "status=0"},
        {"SIGTERM at the question", SIGTERM, "status=99"},
        {"SIGHUP at the question", SIGHUP, "status=99"},
        {"SIGINT at the question", SIGINT, "status=99"},
    };
    for (const auto& c : cases) {
        TempPc pc;
        pc.write("ZELKA/DOS.BAT", BAT);
        pc.write("ZELKA/DOS.SYS", SYS);
        int master = -1;
        pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            if (::chdir(pc.host_path("").c_str()) != 0) ::_exit(126);
            ::setenv("ZELKA_PC", pc.folder().c_str(), 1);
            std::string cmd = std::string("stty -g; ") + ZELKA_BINARY +
                              " DOS /NOBOOT /PROMPT /DELAY=0 >/dev/null; echo status=$?; stty -g";
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::string screen;
        read_screen(master, screen, "\n");
        wait_for_key_read(master);
        if (c.sig == 0) {
            ASSERT_EQ(1, ::write(master, "k", 1));
        } else {
            ::kill(child_of(pid), c.sig);
        }
        read_screen(master, screen, "");
        ::waitpid(pid, nullptr, 0);
        ::close(master);
        // stty -g, then the cleared screen, the status and stty -g once more.
        size_t mid = screen.find('\n');
        ASSERT_NE(std::string::npos, mid) << c.label;
        std::string before = screen.substr(0, mid);
        while (!before.empty() && before.back() == '\r') before.pop_back();
        std::string expected = CLEAR_SCREEN + std::string(c.status) + "\r\n" + before;
        std::string after = screen.substr(mid + 1);
        while (!after.empty() && (after.back() == '\n' || after.back() == '\r')) after.pop_back();
        EXPECT_EQ(expected, after) << c.label;
    }
}

}  // namespace
