// The order of the program's steps from main on: breaks are caught before
// anything is written, both copies come before the question and the wait,
// the restart's flag, notice and commit come before the jump, and each way
// out leaves the steps after it undone.
#include <string>
#include <vector>

#include "cases.h"
#include "reference.h"
#include "unit_fixture.h"

int zelka_main(int argc, char** argv);

namespace {

const std::string BAT = "@ECHO OFF\r\n";
const std::string SYS = "FILES=30\r\n";

class Main : public InMemoryPc {
protected:
    // Runs main with the arguments on a PC with the DOS pair in C:\ZELKA.
    void run(std::vector<std::string> args) {
        pc().put("C:\\ZELKA\\DOS.BAT", BAT);
        pc().put("C:\\ZELKA\\DOS.SYS", SYS);
        args.insert(args.begin(), "ZELKA");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ended_ = ends_in([&] { zelka_main(static_cast<int>(args.size()), argv.data()); });
    }
    bool ended_ = false;
};

const std::vector<std::string> COPIES = {
    "open_write C:\\AUTOEXEC.BAT", "close_write C:\\AUTOEXEC.BAT", "write 1", "open_write C:\\CONFIG.SYS",
    "close_write C:\\CONFIG.SYS"};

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
        if (c.break_after_calls >= 0) break_at_test(c.break_after_calls);
        if (c.break_in_delay >= 0) break_in_delay(c.break_in_delay);
        run(c.args);
        EXPECT_TRUE(ended_) << c.label;
        EXPECT_TRUE(rec().breaks_caught) << c.label;
        EXPECT_EQ(c.steps, steps()) << c.label;
        EXPECT_EQ(c.restarted, rec().restarted) << c.label;
        EXPECT_EQ(c.restarted, rec().committed()) << c.label;
        EXPECT_EQ(c.status, rec().status) << c.label;
        EXPECT_EQ(static_cast<int>(c.keys.size()), rec().keys_read) << c.label;
        EXPECT_EQ(expect::crlf(c.output), rec().out) << c.label;
        EXPECT_EQ(c.args.empty() ? expect::crlf(expect::help()) : "", rec().err) << c.label;
        if (!c.restarted) EXPECT_TRUE(rec().pokes.empty()) << c.label;
    }
}

// Each copy asks for its own room: a new AUTOEXEC.BAT that fits is copied,
// a new CONFIG.SYS that does not leaves the old one and ends the run.
TEST_F(Main, EachCopyAsksForItsRoom) {
    pc().put("C:\\CONFIG.SYS", "OLD\r\n");
    pc().room[2] = 15;  // the new AUTOEXEC.BAT's 11 bytes, then 4 + the old 5 < 10
    pc().room_unit = 1;
    run({"DOS", "/NOBOOT"});
    EXPECT_TRUE(ended_);
    EXPECT_EQ(99, rec().status);
    EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                           expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", 11) +
                           "\nCopy file C:\\ZELKA\\DOS.SYS to file C:\\CONFIG.SYS\n"),
              rec().out);
    EXPECT_EQ(expect::crlf(expect::copy_fail("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", "CONFIG.SYS", -1)
                               .substr(std::string("\nCopy file C:\\ZELKA\\DOS.SYS to file C:\\CONFIG.SYS\n").size())),
              rec().err);
    EXPECT_EQ(BAT, file("C:\\AUTOEXEC.BAT"));
    EXPECT_EQ("OLD\r\n", file("C:\\CONFIG.SYS"));
    EXPECT_EQ(std::vector<std::string>{"C:\\AUTOEXEC.BAT"}, rec().opened_for_writing);
}

// A DOS that reads FDCONFIG.SYS ahead of CONFIG.SYS, with one in C:\, and
// a restart on DOSBox's own DOS, which reads no startup file of C: when it
// starts again: the refusal comes right after the panel, ahead of the break
// test (a break pending then changes nothing of it), and no file is opened
// for writing or read.
TEST_F(Main, ARunWhosePairWouldNotBeReadIsRefusedBeforeAnyFileIsTouched) {
    struct Row {
        const char* label;
        int dos;
        std::vector<std::string> args;
        const char* kind;
        std::string refusal;
    };
    const Row rows[] = {
        {"FreeDOS, FDCONFIG.SYS in C:\\", mempc::FREEDOS, {"DOS", "/DELAY=0"}, "Warm", expect::own_startup("FDCONFIG.SYS")},
        {"DOSBox, a warm restart", mempc::DOSBOX, {"DOS", "/DELAY=0"}, "Warm", expect::dos_reads_no_pair()},
        {"DOSBox, a cold restart", mempc::DOSBOX, {"DOS", "/COLD"}, "Cold", expect::dos_reads_no_pair()},
    };
    for (const Row& row : rows) {
        for (long break_at_call : {-1L, 1L}) {
            SetUp();
            pc().dos = row.dos;
            pc().put("C:\\FDCONFIG.SYS", "FILES=20\r\n");
            pc().break_at_call = break_at_call;
            run(row.args);
            const std::string label = std::string(row.label) + (break_at_call < 0 ? ", no break" : ", a break before the panel");
            EXPECT_TRUE(ended_) << label;
            EXPECT_EQ((std::vector<std::string>{"catch_breaks", "clrscr", "write 1", "write 2", "end 99"}), steps()) << label;
            EXPECT_EQ(99, rec().status) << label;
            EXPECT_EQ(expect::crlf(expect::panel(row.kind, "DOS", "C:\\ZELKA")), rec().out) << label;
            EXPECT_EQ(expect::crlf(row.refusal), rec().err) << label;
            EXPECT_TRUE(rec().read_sizes.empty()) << label;
            EXPECT_EQ(0, rec().open_handles) << label;
            EXPECT_EQ(NO_FILE, file("C:\\AUTOEXEC.BAT")) << label;
        }
    }
}

// A copy is reported complete only when the startup file holds the pair
// file's bytes: startup files that are one file are refused before any is
// opened for writing, a source whose reads stop short of its size fails,
// and storage that AUTOEXEC.BAT shares with CONFIG.SYS behind their names
// shows when it is read again. Each run is also held against the reference.
TEST_F(Main, ACopyIsProvenBeforeTheRunGoesOn) {
    const std::string bat(3000, 'B'), sys(2500, 'S');
    const std::string panel = expect::panel("NoBoot", "DOS", "C:\\ZELKA");
    const std::string bat_ok = expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", 3000);
    const std::string sys_ok = expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", 2500);
    const std::string bat_failed = expect::copy_fail("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1);
    const std::string bat_failure_block = bat_failed.substr(bat_failed.find("** ERROR"));
    const std::string sys_failed = expect::copy_fail("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", "CONFIG.SYS", -1);
    const std::string sys_announced = sys_failed.substr(0, sys_failed.find("** ERROR"));
    const std::string sys_failure_block = sys_failed.substr(sys_announced.size());
    const std::string refused = expect::one_file("C:\\AUTOEXEC.BAT", "C:\\CONFIG.SYS");
    struct {
        const char* label;
        void (*prepare)(mempc::Pc&);
        int status;
        std::string out, err;
        bool written;  // a startup file was opened for writing
    } const cases[] = {
        {"AUTOEXEC.BAT a link to CONFIG.SYS", [](mempc::Pc& p) { p.links["C:\\AUTOEXEC.BAT"] = "C:\\CONFIG.SYS"; },
         99, panel, refused, false},
        {"CONFIG.SYS a link to AUTOEXEC.BAT", [](mempc::Pc& p) { p.links["C:\\CONFIG.SYS"] = "C:\\AUTOEXEC.BAT"; },
         99, panel, refused, false},
        {"crossed chains", [](mempc::Pc& p) { p.crossed.push_back({"C:\\AUTOEXEC.BAT", "C:\\CONFIG.SYS"}); }, 99,
         panel + bat_ok + sys_ok, bat_failure_block, true},
        {"crossed chains, the .SYS bytes those AUTOEXEC.BAT holds there", [](mempc::Pc& p) {
             p.crossed.push_back({"C:\\AUTOEXEC.BAT", "C:\\CONFIG.SYS"});
             p.nodes["C:\\ZELKA\\DOS.SYS"].bytes = std::string(2500, 'B');
         },
         0, panel + bat_ok + sys_ok + expect::delay_line(0), "", true},
        {"DOS.BAT cut at byte 100 while it is read",
         [](mempc::Pc& p) { p.faults.push_back(mempc::Fault{mempc::CUT_AT, 100, "C:\\ZELKA\\DOS.BAT"}); }, 99,
         panel + "\nCopy file C:\\ZELKA\\DOS.BAT to file C:\\AUTOEXEC.BAT\n", bat_failure_block, true},
        {"AUTOEXEC.BAT cut when read again",
         [](mempc::Pc& p) { p.faults.push_back(mempc::Fault{mempc::CUT_AT, 2999, "C:\\AUTOEXEC.BAT"}); }, 99,
         panel + bat_ok + sys_ok, bat_failure_block, true},
        // A CONFIG.SYS copy that fails has AUTOEXEC.BAT read again: what it
        // wrote before it failed may lie over AUTOEXEC.BAT too.
        {"crossed chains, the close of CONFIG.SYS fails", [](mempc::Pc& p) {
             p.crossed.push_back({"C:\\AUTOEXEC.BAT", "C:\\CONFIG.SYS"});
             p.faults.push_back(mempc::Fault{mempc::CLOSE_FAILS, 0, "C:\\CONFIG.SYS"});
         },
         99, panel + bat_ok + sys_announced, sys_failure_block + bat_failure_block, true},
        {"two files, the close of CONFIG.SYS fails",
         [](mempc::Pc& p) { p.faults.push_back(mempc::Fault{mempc::CLOSE_FAILS, 0, "C:\\CONFIG.SYS"}); }, 99,
         panel + bat_ok + sys_announced, sys_failure_block, true},
        {"no DOS.SYS, AUTOEXEC.BAT cut when read again", [](mempc::Pc& p) {
             p.nodes.erase("C:\\ZELKA\\DOS.SYS");
             p.faults.push_back(mempc::Fault{mempc::CUT_AT, 2999, "C:\\AUTOEXEC.BAT"});
         },
         99, panel + bat_ok + sys_announced, sys_failure_block + bat_failure_block, true},
        {"AUTOEXEC.BAT and CONFIG.SYS two files", [](mempc::Pc&) {}, 0,
         panel + bat_ok + sys_ok + expect::delay_line(0), "", true},
    };
    for (const auto& c : cases) {
        SetUp();
        pc().put("C:\\AUTOEXEC.BAT", "old\r\n");
        pc().put("C:\\CONFIG.SYS", "FILES=10\r\n");
        pc().put("C:\\ZELKA\\DOS.BAT", bat);
        pc().put("C:\\ZELKA\\DOS.SYS", sys);
        c.prepare(pc());
        if (!pc().links.empty()) pc().nodes.erase(pc().links.begin()->first);
        pc().args = {"DOS", "/NOBOOT", "/DELAY=0"};
        const mempc::Pc before = pc();
        std::vector<std::string> args = {"ZELKA", "DOS", "/NOBOOT", "/DELAY=0"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        EXPECT_TRUE(ends_in([&] { zelka_main(4, argv.data()); })) << c.label;
        EXPECT_EQ(c.status, rec().status) << c.label;
        EXPECT_EQ(expect::crlf(c.out), rec().out) << c.label;
        EXPECT_EQ(expect::crlf(c.err), rec().err) << c.label;
        EXPECT_EQ(c.written, !rec().opened_for_writing.empty()) << c.label;
        if (!c.written) {
            for (const auto& n : before.nodes) EXPECT_EQ(n.second.bytes, file(n.first)) << c.label << " " << n.first;
        }
        EXPECT_EQ(0, rec().open_handles) << c.label;
        // (What a failed write leaves over a crossed file the reference does
        // not foretell.)
        const ref::Run want = ref::whole_run(before, rec().arrival);
        if (!want.foretold) continue;
        EXPECT_EQ(rec().console, want.console) << c.label;
        EXPECT_EQ(rec().status, want.status) << c.label;
    }
}

// DOSBox's own DOS without a restart: /NOBOOT copies as on any DOS.
TEST_F(Main, NoBootOnDosBoxsOwnDosCopies) {
    pc().dos = mempc::DOSBOX;
    run({"DOS", "/NOBOOT", "/DELAY=0"});
    EXPECT_TRUE(ended_);
    EXPECT_EQ(0, rec().status);
    EXPECT_EQ("", rec().err);
    EXPECT_EQ(BAT, file("C:\\AUTOEXEC.BAT"));
}

}  // namespace
