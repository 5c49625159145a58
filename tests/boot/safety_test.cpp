// What a user's machine can do to a run, on DOS booted in QEMU (and Bochs
// where it works): keys typed ahead of a break, Ctrl-Break at the question,
// a file another program holds open across the restart, and a critical
// error the DOS allows no Fail for. (A disk too full for the new file:
// tests/behaviour/room_test.cpp; a resident that bends the timer or the
// clocks: tests/behaviour/resident_test.cpp.)
//
// As in realdos_test.cpp, C:\AUTOEXEC.BAT hands over to C:\BOOT\RUN.BAT,
// which runs ZELKA.COM (mostly through RUNCAP.COM, both output handles into
// C:\BOOT\R0.OUT) and powers off.
#include <gtest/gtest.h>

#include "boot_harness.h"
#include "boot_tools.h"
#include "cases.h"
#include "dos_source.h"

namespace {

using namespace expect;

const std::string OLD_CONFIG = "FILES=20\nBUFFERS=20\n";
// As MS-DOS starts without a BREAK line; FreeDOS would otherwise look for a
// break at most calls, and empty the keyboard buffer when it sees one.
const std::string BREAK_OFF_CONFIG = "BREAK=OFF\nFILES=20\nBUFFERS=20\n";
const std::string HAND_OVER = "@C:\\BOOT\\RUN.BAT\n";
const std::string RUN_ZELKA = runcap_line(0);

// The tools in C:\BOOT, ZELKA's arguments for RUNCAP, and RUN.BAT: `before`
// ahead of `run` (ZELKA through RUNCAP unless told otherwise).
void lay_out(BootDisk& disk, const std::string& tail, const std::string& before = "",
             const std::string& run = RUN_ZELKA, const std::string& config = OLD_CONFIG) {
    lay_out_runs(disk, {tail}, before + run, config);
}

std::string copies(const std::string& name, const std::string& bat) {
    return copy_ok("C:\\ZELKA\\" + name + ".BAT", AUTOEXEC, static_cast<long>(crlf(bat).size())) +
           copy_ok("C:\\ZELKA\\" + name + ".SYS", CONFIG, static_cast<long>(crlf(PAIR_SYS).size()));
}

// Boots once (a restart ends the emulator), reads the disk back.
BootOutcome boot_once(Emulator e, BootDisk& disk, BootOptions options = BootOptions()) {
    std::string problem = disk.build();
    if (!problem.empty()) ADD_FAILURE() << problem;
    options.end_at_restart = true;
    BootOutcome o = boot(e, disk, options);
    if (!o.problem.empty()) ADD_FAILURE() << o.problem << "\n" << o.log;
    problem = disk.extract();
    if (!problem.empty()) ADD_FAILURE() << problem;
    return o;
}

class Safety : public ::testing::TestWithParam<Emulator> {
protected:
    void SetUp() override {
        std::string missing = emulator_missing(GetParam());
        if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    }
};

// ---- A file another program holds open across the restart ----------------

// RUNWITH /HOLD writes 600 bytes to C:\BOOT\HELD.DAT and keeps it open
// while ZELKA runs and restarts the PC: its directory entry must say so.
TEST_P(Safety, AFileHeldOpenByTheCallerIsCommittedBeforeTheRestart) {
    BootDisk disk;
    lay_out(disk, "", "", "C:\\BOOT\\RUNWITH /HOLD C:\\BOOT\\ZELKA.COM DOS /DELAY=0\n");
    put_dos_pair(disk, PAIR_BAT, PAIR_SYS);
    BootOutcome o = boot_once(GetParam(), disk);
    EXPECT_EQ(std::vector<int>{0x1234}, o.reset_flags);
    EXPECT_EQ(crlf(PAIR_BAT), disk.read("AUTOEXEC.BAT"));
    ASSERT_TRUE(disk.exists("BOOT/HELD.DAT"));
    EXPECT_EQ(600u, disk.read("BOOT/HELD.DAT").size());
}

// ---- DOS's buffers written back before the restart ------------------------

// DISKLOG.COM writes each commit of a file (AH=68h) and each write-back of
// DOS's buffers (AH=0Dh) to the debug console: after ZELKA's last commit
// comes one write-back, then nothing but the restart.
TEST_P(Safety, DosBuffersAreWrittenBackAfterTheLastCommit) {
    BootDisk disk;
    lay_out(disk, "", "C:\\BOOT\\DISKLOG\n", "C:\\BOOT\\ZELKA.COM DOS /DELAY=0\n");
    put_dos_pair(disk, PAIR_BAT, PAIR_SYS);
    BootOutcome o = boot_once(GetParam(), disk);
    EXPECT_EQ(std::vector<int>{0x1234}, o.reset_flags);
    EXPECT_EQ(crlf(PAIR_BAT), disk.read("AUTOEXEC.BAT"));
    // DISKLOG's marks alone, in order (Bochs has its own lines around them).
    std::string calls;
    for (size_t at = o.debug_output.find('<'); at != std::string::npos; at = o.debug_output.find('<', at + 1)) {
        const std::string mark = o.debug_output.substr(at, 4);
        if (mark == "<68>" || mark == "<0D>") calls += mark;
    }
    const size_t last = calls.rfind("<68>");
    ASSERT_NE(std::string::npos, last) << "no commit before the restart: " << calls;
    EXPECT_EQ("<0D>", calls.substr(last + 4)) << calls;
}

// ---- A critical error where the DOS allows no Fail -----------------------

// FreeDOS allows Fail for the disk errors a test can cause, so NOFAIL.COM
// plays a DOS that does not: at ZELKA's first write it calls ZELKA's int 24h
// handler with Fail not allowed, and ends ZELKA as such a DOS does for Fail
// or Abort. int 1Bh must then be as it was before ZELKA (VEC1B.COM writes it
// down before and after), and nothing was copied.
TEST_P(Safety, WhereDosAllowsNoFailInt1BhIsPutBack) {
    BootDisk disk;
    lay_out(disk, "", "C:\\BOOT\\VEC1B\nC:\\BOOT\\NOFAIL\n",
            "C:\\BOOT\\ZELKA.COM DOS /NOBOOT /DELAY=0\nC:\\BOOT\\VEC1B\n");
    put_dos_pair(disk, PAIR_BAT, PAIR_SYS);
    BootOutcome o = boot_once(GetParam(), disk);
    EXPECT_TRUE(o.reset_flags.empty()) << "the PC restarted";
    std::string vectors = disk.read("BOOT/VEC.OUT");
    ASSERT_EQ(22u, vectors.size()) << vectors;
    EXPECT_EQ(vectors.substr(0, 11), vectors.substr(11)) << "int 1Bh before and after ZELKA";
    EXPECT_EQ(crlf(HAND_OVER), disk.read("AUTOEXEC.BAT"));
    EXPECT_EQ(crlf(OLD_CONFIG), disk.read("CONFIG.SYS"));
}

// ---- Ctrl-Break at the question and in the wait -----------------------------

struct BreakCase {
    const char* label;
    std::string console;  // batch lines that install it ahead of the run
    std::string keyput;   // KEYPUT's arguments: where (and how many ticks later) Ctrl-Break comes
    bool pressed;         // on QEMU the key is pressed through its monitor instead, at the same point
    std::string tail;     // ZELKA's arguments
    std::string output;   // after the panel and the copies
};

// A Ctrl-Break ends the run with 99 at once, whatever the console does
// with the break: at the /PROMPT question before the delay line, in the
// wait before the restart. FreeDOS hands a program waiting at the console a
// ^C itself; MS-DOS's console (played by CONBREAK.COM) hands one out only
// after its own int 1Bh handler ran, and otherwise waits on. KEYPUT types
// the key as a BIOS does; for a key pressed on QEMU, SeaBIOS's own
// keyboard handler does it. ZELKA reads the console itself here (RUNCAP
// would put a file in its place), so the shell captures standard output and
// the exit code. KEYSLEFT shows the BIOS keyboard buffer as ZELKA ends: the
// 0000h word the BIOS stored after the Ctrl-Break must not be left for the
// next program, even where nobody read the console after the break. Nor may
// MS-DOS's console hold a ^C for the shell: CONBREAK /HELD asks it after
// the run, as int 1Bh reaches its handler only while the question waits
// (not after a key pressed through QEMU's monitor: a late Pause of that
// Ctrl-Pause can hold the BIOS in its pause before the last program).
TEST_P(Safety, ACtrlBreakEndsTheRunAndLeavesNoKey) {
    const std::string ASK = " DOS /NOBOOT /PROMPT /DELAY=3000";
    const BreakCase cases[] = {
        {"at the question, the DOS's own console", "", "/T 9 /B ABORT BOOT", true, ASK, prompt()},
        {"at the question, MS-DOS's console", "C:\\BOOT\\CONBREAK\n", "/T 9 /B ABORT BOOT", true, ASK, prompt()},
        // Noted as the question is written, before the read: nobody reads
        // the console after the break.
        {"as the question is written", "C:\\BOOT\\CONBREAK\n", "/B ABORT BOOT", false, ASK, prompt()},
        {"in the wait", "", "/T 18 /B Delay Time", false, " DOS /NOBOOT /DELAY=5000", delay_line(5)},
        {"in the wait, MS-DOS's console", "C:\\BOOT\\CONBREAK\n", "/T 18 /B Delay Time", false,
         " DOS /NOBOOT /DELAY=5000", delay_line(5)},
    };
    const bool qemu = GetParam() == Emulator::Qemu;
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.label);
        const bool press = qemu && c.pressed;
        BootDisk disk;
        lay_out(disk, "",
                c.console + (press ? "C:\\BOOT\\KEYWAIT /GO ABORT BOOT\n" : "C:\\BOOT\\KEYPUT " + c.keyput + "\n") +
                    "C:\\BOOT\\KEYSLEFT\n",
                "C:\\BOOT\\ZELKA.COM" + c.tail + " > C:\\BOOT\\R0.OUT\n"
                "IF ERRORLEVEL 100 GOTO OTHER\nIF ERRORLEVEL 99 GOTO FAILED\n"
                ":OTHER\nECHO other> C:\\BOOT\\R0.RC\nGOTO END\n"
                ":FAILED\nECHO 99> C:\\BOOT\\R0.RC\n:END\n" + std::string(press ? "" : "C:\\BOOT\\CONBREAK /HELD\n"),
                BREAK_OFF_CONFIG);
        put_dos_pair(disk, PAIR_BAT, PAIR_SYS);
        BootOptions options;
        if (press) options.keys.push_back({"KEYWAIT", "ctrl-pause", 0.5});
        options.timeout_s = 45;  // a run that waits on for another key never ends
        BootOutcome o = boot_once(GetParam(), disk, options);
        EXPECT_TRUE(o.reset_flags.empty()) << "the PC restarted";
        EXPECT_EQ("99\r\n", disk.read("BOOT/R0.RC")) << "the exit code";
        EXPECT_EQ(crlf(panel("NoBoot", "DOS", "C:\\ZELKA") + copies("DOS", PAIR_BAT) + c.output),
                  without_dos_break_echo(disk.read("BOOT/R0.OUT")));
        // KEYSLEFT's line as ZELKA ended, and as CONBREAK /HELD did.
        EXPECT_EQ(press ? "KEYSLEFT\r\n" : "KEYSLEFT\r\nKEYSLEFT\r\n", disk.read("BOOT/KEYS.OUT"))
            << "the keys left as ZELKA ended";
        if (!press) EXPECT_EQ("held nothing\r\n", disk.read("BOOT/HELD.OUT")) << "what the console holds for the shell";
    }
}

std::string emulator_label(const ::testing::TestParamInfo<Emulator>& info) { return emulator_name(info.param); }

INSTANTIATE_TEST_SUITE_P(On, Safety, ::testing::Values(Emulator::Qemu, Emulator::Bochs), emulator_label);

// ---- Keys through QEMU's monitor -----------------------------------------

// Space, then Ctrl-C, a second into an 8-second wait (BREAK OFF, so DOS
// never looks): the Ctrl-C behind the space cancels the restart.
TEST(SafetyOnQemu, CtrlCBehindAnotherKeyCancelsTheRestart) {
    std::string missing = emulator_missing(Emulator::Qemu);
    if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    BootDisk disk;
    lay_out(disk, " DOS /DELAY=8000", "C:\\BOOT\\KEYWAIT /GO Delay Time\n");
    put_dos_pair(disk, PAIR_BAT, PAIR_SYS);
    BootOptions options;
    options.keys.push_back({"KEYWAIT", "spc", 1.0});
    options.keys.push_back({"KEYWAIT", "ctrl-c", 0.3});
    BootOutcome o = boot_once(Emulator::Qemu, disk, options);
    EXPECT_TRUE(o.reset_flags.empty()) << "the PC restarted";
    RuncapRun r = runcap_run(disk);
    ASSERT_TRUE(r.finished) << "no exit code recorded";
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(crlf(panel("Warm", "DOS", "C:\\ZELKA") + copies("DOS", PAIR_BAT) + delay_line(8)),
              without_dos_break_echo(r.output));
    EXPECT_EQ(crlf(PAIR_BAT), disk.read("AUTOEXEC.BAT"));
}

}  // namespace
