// The order of the program's steps from main on: breaks are caught before
// anything is written, both copies come before the question and the wait,
// the restart's flag, notice and commit come before the jump, and each way
// out leaves the steps after it undone.
#include <string>
#include <vector>

#include "cases.h"
#include "unit_fixture.h"

int zelka_main(int argc, char** argv);

namespace {

const std::string BAT = "@ECHO OFF\r\n";
const std::string SYS = "FILES=30\r\n";

class Main : public FakePc {
protected:
    // Runs main with the arguments on a PC with the DOS pair in C:\ZELKA.
    void run(std::vector<std::string> args) {
        pc().files["C:\\ZELKA\\DOS.BAT"] = BAT;
        pc().files["C:\\ZELKA\\DOS.SYS"] = SYS;
        args.insert(args.begin(), "ZELKA");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ended_ = ends_in([&] { zelka_main(static_cast<int>(args.size()), argv.data()); });
    }
    bool ended_ = false;
};

const std::vector<std::string> COPIES = {
    "open_write C:\\AUTOEXEC.BAT", "close", "write 1", "open_write C:\\CONFIG.SYS", "close"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Main, TheStepsInTheirOrder) {
    const std::string copies = expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", 11) +
                               expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", 10);
    struct {
        const char* label;
        std::vector<std::string> args;
        std::vector<int> keys;
        int break_after_calls;  // -1: no break
        int break_in_delay;
        std::vector<std::string> steps;
        bool restarted;
        int status;  // -1: no end but the restart
        std::string output;
    } const cases[] = {
        {"a warm restart", {"DOS"}, {}, -1, -1,
         std::vector<std::string>{"catch_breaks", "clrscr", "write 1"} + COPIES +
             std::vector<std::string>{"write 1", "delay 5000", "poke 0040:0072=1234", "write 1", "commit",
                                      "far_call FFFF:0000"},
         true, -1, expect::panel("Warm", "DOS", "C:\\ZELKA") + copies + expect::delay_line(5) + "WARM Booting\n"},
        {"a cold restart after a long wait", {"DOS", "/COLD", "/DELAY=70000"}, {}, -1, -1,
         std::vector<std::string>{"catch_breaks", "clrscr", "write 1"} + COPIES +
             std::vector<std::string>{"write 1", "delay 65535", "delay 4465", "poke 0040:0072=0000", "write 1",
                                      "commit", "far_call FFFF:0000"},
         true, -1, expect::panel("Cold", "DOS", "C:\\ZELKA") + copies + expect::delay_line(70) + "\nCOLD Booting\n"},
        {"no restart", {"DOS", "/NOBOOT", "/DELAY=0"}, {}, -1, -1,
         std::vector<std::string>{"catch_breaks", "clrscr", "write 1"} + COPIES +
             std::vector<std::string>{"write 1", "end 0"},
         false, 0, expect::panel("NoBoot", "DOS", "C:\\ZELKA") + copies + expect::delay_line(0)},
        {"the question, then the wait", {"DOS", "/PROMPT", "/DELAY=1000"}, {'y'}, -1, -1,
         std::vector<std::string>{"catch_breaks", "clrscr", "write 1"} + COPIES +
             std::vector<std::string>{"write 1", "getch", "write 1", "delay 1000", "poke 0040:0072=1234", "write 1",
                                      "commit", "far_call FFFF:0000"},
         true, -1,
         expect::panel("Warm", "DOS", "C:\\ZELKA") + copies + expect::prompt() + expect::delay_line(1) +
             "WARM Booting\n"},
        {"Escape at the question", {"DOS", "/PROMPT"}, {27}, -1, -1,
         std::vector<std::string>{"catch_breaks", "clrscr", "write 1"} + COPIES +
             std::vector<std::string>{"write 1", "getch", "end 99"},
         false, 99, expect::panel("Warm", "DOS", "C:\\ZELKA") + copies + expect::prompt()},
        {"a break before the copies", {"DOS"}, {}, 1, -1,
         std::vector<std::string>{"catch_breaks", "clrscr", "write 1", "end 99"}, false, 99,
         expect::panel("Warm", "DOS", "C:\\ZELKA")},
        {"a break during the copies: both, then the end", {"DOS", "/PROMPT"}, {}, 2, -1,
         std::vector<std::string>{"catch_breaks", "clrscr", "write 1"} + COPIES +
             std::vector<std::string>{"write 1", "end 99"},
         false, 99, expect::panel("Warm", "DOS", "C:\\ZELKA") + copies},
        {"a break during the wait", {"DOS"}, {}, -1, 0,
         std::vector<std::string>{"catch_breaks", "clrscr", "write 1"} + COPIES +
             std::vector<std::string>{"write 1", "delay 5000", "end 99"},
         false, 99, expect::panel("Warm", "DOS", "C:\\ZELKA") + copies + expect::delay_line(5)},
        {"the help screen, on standard error", {}, {}, -1, -1, {"catch_breaks", "clrscr", "write 2", "end 99"},
         false, 99, ""},
    };
    for (const auto& c : cases) {
        SetUp();
        pc().keys = c.keys;
        pc().break_after_calls = c.break_after_calls;
        pc().break_in_delay = c.break_in_delay;
        run(c.args);
        EXPECT_TRUE(ended_) << c.label;
        EXPECT_TRUE(pc().breaks_caught) << c.label;
        EXPECT_EQ(c.steps, steps()) << c.label;
        EXPECT_EQ(c.restarted, pc().restarted) << c.label;
        EXPECT_EQ(c.restarted, pc().committed) << c.label;
        EXPECT_EQ(c.status, pc().status) << c.label;
        EXPECT_TRUE(pc().keys.empty()) << c.label;
        EXPECT_EQ(expect::crlf(c.output), pc().console.bytes(1)) << c.label;
        EXPECT_EQ(c.args.empty() ? expect::crlf(expect::help()) : "", pc().console.bytes(2)) << c.label;
        if (!c.restarted) EXPECT_TRUE(pc().poked.empty()) << c.label;
    }
}

// A DOS that reads FDCONFIG.SYS ahead of CONFIG.SYS, with one in C:\: the
// refusal comes right after the panel, ahead of the break test (a break
// pending then changes nothing of it), and no file is opened for writing
// or read.
TEST_F(Main, AnOwnStartupFileIsRefusedBeforeAnyFileIsTouched) {
    const std::string refusal = expect::own_startup("FDCONFIG.SYS");
    for (int break_after_calls : {-1, 1}) {
        SetUp();
        pc().own_config = "FDCONFIG.SYS";
        pc().files["C:\\FDCONFIG.SYS"] = "FILES=20\r\n";
        pc().break_after_calls = break_after_calls;
        run({"DOS", "/DELAY=0"});
        const std::string label = break_after_calls < 0 ? "no break" : "a break before the panel";
        EXPECT_TRUE(ended_) << label;
        EXPECT_EQ((std::vector<std::string>{"catch_breaks", "clrscr", "write 1", "write 2", "end 99"}), steps()) << label;
        EXPECT_EQ(99, pc().status) << label;
        EXPECT_EQ(expect::crlf(expect::panel("Warm", "DOS", "C:\\ZELKA")), pc().console.bytes(1)) << label;
        EXPECT_EQ(expect::crlf(refusal), pc().console.bytes(2)) << label;
        EXPECT_TRUE(pc().read_sizes.empty()) << label;
        EXPECT_EQ(0, pc().open_handles) << label;
        EXPECT_EQ(0u, pc().files.count("C:\\AUTOEXEC.BAT")) << label;
    }
}

}  // namespace
