// Runs on a terminal: the screen is cleared, keys arrive raw and unechoed,
// cursor and function keys come as PC key codes, and a UTF-8 terminal shows
// code page 437 as a PC screen would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "cases.h"
#include "child.h"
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

using Environment = std::vector<std::pair<const char*, const char*>>;

// The locale of a terminal that shows the program's bytes as they are.
const Environment PLAIN_LOCALE = {{"LC_ALL", "C"}};

// Where the run's standard output goes instead of the terminal.
enum class Stdout { TERMINAL, FILE, PIPE };

struct TerminalOptions {
    std::vector<std::string> args;
    std::string keys;                 // typed once the confirmation is asked; none: no prompt
    Environment locale = PLAIN_LOCALE;  // LC_ALL, LC_CTYPE, LANG as the user has them
    Stdout stdout_to = Stdout::TERMINAL;
    // ZELKA_PC names the PC's folder unless `zelka_pc` is given ("" unsets it).
    const char* zelka_pc = nullptr;
    const char* home = nullptr;
};

struct RedirectedRun : TerminalRun {
    std::string redirected;  // what reached the file or pipe
};

// Starts the program with the terminal's slave side as its controlling
// terminal and standard streams, then s.out as its standard output where
// one is given.
pid_t start_on_terminal(int master, int slave, child::Command s) {
    s.in_child = [master, slave] {
        ::close(master);
        if (::login_tty(slave) != 0) ::_exit(125);
    };
    return child::start(s);
}

child::Command zelka_on(const TempPc& pc, const std::vector<std::string>& args) {
    child::Command s;
    s.argv = {ZELKA_BINARY};
    s.argv.insert(s.argv.end(), args.begin(), args.end());
    s.dir = pc.host_path("");
    s.in = s.out = s.err = child::KEEP;  // the terminal
    s.env = {{"ZELKA_PC", pc.folder()}};
    return s;
}

RedirectedRun run_on_terminal(const TempPc& pc, const TerminalOptions& o) {
    const std::string out_path = pc.folder() + "/stdout.txt";
    int pipefd[2] = {-1, -1};
    if (o.stdout_to == Stdout::PIPE && ::pipe2(pipefd, O_CLOEXEC) != 0) return RedirectedRun();
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed, no terminal to run the program on";
        return RedirectedRun();
    }
    termios t;
    ::tcgetattr(slave, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // show the bytes as written
    ::tcsetattr(slave, TCSANOW, &t);
    child::Command s = zelka_on(pc, o.args);
    int file = -1;
    if (o.stdout_to == Stdout::FILE) s.out = file = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (o.stdout_to == Stdout::PIPE) s.out = pipefd[1];
    s.env.clear();
    if (o.zelka_pc == nullptr || *o.zelka_pc != 0) s.env.push_back({"ZELKA_PC", o.zelka_pc != nullptr ? o.zelka_pc : pc.folder()});
    if (o.home != nullptr) s.env.push_back({"HOME", o.home});
    s.unset = {"ZELKA_PC", "BOOTDIR", "LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};
    for (const auto& v : o.locale) s.env.push_back({v.first, v.second});
    const pid_t pid = start_on_terminal(master, slave, s);
    ::close(slave);
    if (file >= 0) ::close(file);
    if (pid < 0) {
        ::close(master);
        ADD_FAILURE() << "fork failed, no process to run the program in";
        return RedirectedRun();
    }
    if (pipefd[1] >= 0) ::close(pipefd[1]);
    RedirectedRun r;
    if (!o.keys.empty()) {
        read_screen(master, r.screen, "continue\r\n");
        wait_for_key_read(master);
        if (::write(master, o.keys.data(), o.keys.size()) != static_cast<ssize_t>(o.keys.size())) return r;
    }
    read_screen(master, r.screen, "");
    r.status = child::wait(pid);
    ::close(master);
    if (o.stdout_to == Stdout::FILE) r.redirected = read_host_file(out_path);
    if (pipefd[0] >= 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) r.redirected.append(buf, static_cast<size_t>(n));
        ::close(pipefd[0]);
    }
    return r;
}

TerminalRun run_on_terminal(const TempPc& pc, std::vector<std::string> args, const std::string& keys) {
    TerminalOptions o;
    o.args = std::move(args);
    o.keys = keys;
    return run_on_terminal(pc, o);
}

// Code page 437 text in UTF-8, as the C library's own converter has it.
std::string utf8_of_cp437(const std::string& text) {
    iconv_t cd = ::iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no CP437 converter)";
    std::string in = text, out(text.size() * 3, '\0');
    char* src = &in[0];
    char* dst = &out[0];
    size_t src_left = in.size(), dst_left = out.size();
    size_t done = ::iconv(cd, &src, &src_left, &dst, &dst_left);
    ::iconv_close(cd);
    if (done == static_cast<size_t>(-1)) return "(not convertible)";
    out.resize(out.size() - dst_left);
    return out;
}

std::string upper_half() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    return bytes;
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

// The terminal's settings, field by field, for a readable comparison.
std::string settings_of(int fd) {
    termios t;
    if (::tcgetattr(fd, &t) != 0) return "(no settings)";
    std::string s = "iflag=" + std::to_string(t.c_iflag) + " oflag=" + std::to_string(t.c_oflag) +
                    " cflag=" + std::to_string(t.c_cflag) + " lflag=" + std::to_string(t.c_lflag) + " cc=";
    for (cc_t c : t.c_cc) s += std::to_string(c) + ",";
    return s;
}

// Whatever the terminal still holds for its reader, without waiting.
void drain_screen(int master, std::string& screen) {
    pollfd p = {master, POLLIN, 0};
    char buf[4096];
    ssize_t n;
    while (::poll(&p, 1, 0) > 0 && (n = ::read(master, buf, sizeof buf)) > 0) screen.append(buf, static_cast<size_t>(n));
}

TEST(Terminal, TerminalSettingsAreRestored) {
    struct {
        const char* label;
        int sig;  // 0: a key answers the question
        int status;
    } const cases[] = {
        {"a key", 0, 0},
        {"SIGTERM at the question", SIGTERM, 99},
        {"SIGHUP at the question", SIGHUP, 99},
        {"SIGINT at the question", SIGINT, 99},
    };
    for (const auto& c : cases) {
        TempPc pc;
        pc.write("ZELKA/DOS.BAT", BAT);
        pc.write("ZELKA/DOS.SYS", SYS);
        int master = -1, slave = -1;
        ASSERT_EQ(0, ::openpty(&master, &slave, nullptr, nullptr, nullptr)) << c.label;
        // The test keeps the terminal open, to read its settings once the run is over.
        const std::string before = settings_of(slave);
        // The signal goes to this child alone: the program runs in it, no shell in between.
        child::Command s = zelka_on(pc, {"DOS", "/NOBOOT", "/PROMPT", "/DELAY=0"});
        s.out = child::NUL;
        const pid_t pid = start_on_terminal(master, slave, s);
        if (pid <= 0) {
            ::close(master);
            ::close(slave);
            FAIL() << c.label << ": fork failed, no process to run the program in";
        }
        wait_for_key_read(master);
        if (c.sig == 0) {
            ASSERT_EQ(1, ::write(master, "k", 1));
        } else {
            ::kill(pid, c.sig);
        }
        const int status = child::wait(pid);
        std::string screen;
        drain_screen(master, screen);
        EXPECT_EQ(c.status, status) << c.label;
        EXPECT_EQ(before, settings_of(slave)) << c.label;
        // The screen cleared, and nothing else on the terminal (the panel went to the file).
        EXPECT_EQ(CLEAR_SCREEN, screen) << c.label;
        ::close(master);
        ::close(slave);
    }
}

// A UTF-8 terminal shows the panel's squares and every other upper-half byte
// (here in the name error, on standard error) as a PC screen draws them; any
// other character set gets the bytes themselves.
TEST(Terminal, CodePage437OnAUtf8Terminal) {
    struct {
        const char* label;
        Environment locale;
        bool utf8;
    } const cases[] = {
        {"LC_ALL UTF-8", {{"LC_ALL", "C.UTF-8"}}, true},
        {"LANG alone", {{"LANG", "C.UTF-8"}}, true},
        {"LC_CTYPE over LANG", {{"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, true},
        {"LC_ALL over LANG", {{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, false},
        {"a UTF-8 locale that is not installed", {{"LANG", "xx_YY.utf8"}}, true},
        {"a Latin-1 locale that is not installed", {{"LANG", "xx_YY.ISO-8859-1"}}, false},
        {"no locale at all", {}, false},
    };
    const std::string panel = expect::crlf(
        expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
        expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
        expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size())) +
        expect::delay_line(0));
    const std::string error = expect::crlf(expect::name_error(upper_half()));
    for (const auto& c : cases) {
        TempPc pc;
        pc.write("ZELKA/DOS.BAT", BAT);
        pc.write("ZELKA/DOS.SYS", SYS);
        TerminalOptions o;
        o.locale = c.locale;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        TerminalRun r = run_on_terminal(pc, o);
        EXPECT_EQ(0, r.status) << c.label;
        EXPECT_EQ(CLEAR_SCREEN + (c.utf8 ? utf8_of_cp437(panel) : panel), r.screen) << c.label;

        o.args = {upper_half()};
        r = run_on_terminal(pc, o);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(CLEAR_SCREEN + (c.utf8 ? utf8_of_cp437(error) : error), r.screen) << c.label;
    }
}

// Only the terminal is translated: a file or a pipe gets the program's bytes,
// while standard error, still on the terminal, is shown in UTF-8. The pair's
// name holds upper-half bytes, so both streams carry some.
TEST(Terminal, RedirectedStreamsKeepTheirBytesOnAUtf8Terminal) {
    const std::string name = "\x9A\xE1\xFE";
    const std::string bat = "C:\\ZELKA\\" + name + ".BAT", sys = "C:\\ZELKA\\" + name + ".SYS";
    const std::string announced = "\nCopy file " + sys + " to file C:\\CONFIG.SYS\n";
    const std::string failed = expect::copy_fail(sys, "C:\\CONFIG.SYS", "CONFIG.SYS", -1);
    ASSERT_EQ(announced, failed.substr(0, announced.size()));
    for (Stdout to : {Stdout::FILE, Stdout::PIPE}) {
        const char* label = to == Stdout::FILE ? "into a file" : "into a pipe";
        TempPc pc;
        pc.write("ZELKA/" + name + ".BAT", BAT);  // the .SYS is missing: the second copy fails
        TerminalOptions o;
        o.locale = {{"LC_ALL", "C.UTF-8"}};
        o.args = {name, "/NOBOOT", "/DELAY=0"};
        o.stdout_to = to;
        RedirectedRun r = run_on_terminal(pc, o);
        EXPECT_EQ(99, r.status) << label;
        EXPECT_EQ(expect::crlf(expect::panel("NoBoot", name, "C:\\ZELKA") +
                               expect::copy_ok(bat, "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) + announced),
                  r.redirected)
            << label;
        EXPECT_EQ(CLEAR_SCREEN + utf8_of_cp437(expect::crlf(failed.substr(announced.size()))), r.screen) << label;
    }
}

// Without its PC folder the Linux build says where it looked and how to make
// one, and what disk images it takes instead, before it clears the screen or
// shows anything else. The help screen needs no PC (image_e2e_test).
TEST(Terminal, NoPcFolder) {
    TempPc pc;
    pc.write("ZELKA/DOS.BAT", BAT);
    pc.write("ZELKA/DOS.SYS", SYS);
    const std::string home = pc.folder() + "/home";
    ASSERT_EQ(0, ::mkdir(home.c_str(), 0777));
    const std::string missing = pc.folder() + "/missing";
    const std::string a_file = pc.host_path("CONFIG.SYS");
    pc.write("CONFIG.SYS", SYS);
    const std::string with_blank = pc.folder() + "/my pc";
    const std::string images =
        "zelka: for an emulator's disk image, ZELKA_PC=IMAGE makes a hard-disk image (its active FAT "
        "partition, else its first FAT one) or a floppy image drive C:, ZELKA_A=IMAGE to ZELKA_Z=IMAGE make "
        "an image the drive of that letter; a run on a C: image does not restart, an emulator boots the "
        "image with the new pair (README.md, \"On a disk image\")\n";
    const std::string folder = "zelka: for a PC folder, make one from the source tree with \"cp -r samples/pc ";
    const std::string tail = "\", or set ZELKA_PC to a PC folder\n";
    struct {
        const char* label;
        const char* zelka_pc;
        std::vector<std::string> args;
        std::string line;
    } const cases[] = {
        {"ZELKA_PC unset, no ~/.zelka-pc", "", {"DOS", "/NOBOOT", "/DELAY=0"},
         "zelka: no simulated PC at " + home + "/.zelka-pc\n" + images + folder + home + "/.zelka-pc" + tail},
        {"ZELKA_PC names nothing that exists", missing.c_str(), {"DOS", "/NOBOOT", "/DELAY=0"},
         "zelka: no such file or folder: " + missing + " (ZELKA_PC)\n" + images + folder + missing + tail},
        {"ZELKA_PC names a file that is no disk image", a_file.c_str(), {"DOS"},
         "zelka: no FAT file system in the disk image " + a_file + " (ZELKA_PC)\n"},
        {"a folder name with a blank is quoted", with_blank.c_str(), {"DOS"},
         "zelka: no such file or folder: " + with_blank + " (ZELKA_PC)\n" + images + folder + "'" + with_blank +
             "'" + tail},
    };
    for (const auto& c : cases) {
        TerminalOptions o;
        o.args = c.args;
        o.zelka_pc = c.zelka_pc;
        o.home = home.c_str();
        TerminalRun r = run_on_terminal(pc, o);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(c.line, r.screen) << c.label;
    }
}

}  // namespace
