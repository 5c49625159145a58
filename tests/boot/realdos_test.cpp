// What only a real DOS kernel shows: read-only files, a disk that fills up,
// Ctrl-C at the prompt, on DOS booted in QEMU and Bochs.
//
// Each test boots a disk whose C:\AUTOEXEC.BAT hands over to C:\BOOT\RUN.BAT
// (ZELKA may overwrite AUTOEXEC.BAT), which runs ZELKA.COM once through
// RUNCAP.COM, both output handles into C:\BOOT\R0.OUT, and powers off.
#include <gtest/gtest.h>

#include "boot_harness.h"
#include "boot_tools.h"
#include "cases.h"
#include "dos_source.h"

namespace {

using namespace expect;

const std::string OLD_CONFIG = "FILES=20\nBUFFERS=20\n";

// A disk with the tools in C:\BOOT and ZELKA's run in C:\BOOT\RUN.BAT:
// `before` are batch lines ahead of it (a resident program, say).
void lay_out(BootDisk& disk, const std::vector<std::string>& args, const std::string& config,
             const std::string& before = "") {
    lay_out_runs(disk, {command_tail(args)}, before + runcap_line(0), config);
}

std::string pair_copies(const std::string& name) {
    return copy_ok("C:\\ZELKA\\" + name + ".BAT", AUTOEXEC, static_cast<long>(crlf(PAIR_BAT).size())) +
           copy_ok("C:\\ZELKA\\" + name + ".SYS", CONFIG, static_cast<long>(crlf(PAIR_SYS).size()));
}

class RealDos : public ::testing::TestWithParam<Emulator> {
protected:
    void SetUp() override {
        std::string missing = emulator_missing(GetParam());
        if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    }
    // Boots, reads the disk back and returns ZELKA's run.
    RuncapRun boot_and_read(BootDisk& disk, const BootOptions& options = BootOptions()) {
        std::string problem = disk.build();
        if (!problem.empty()) ADD_FAILURE() << problem;
        BootOptions at_most_once = options;
        at_most_once.end_at_restart = true;  // a restart is a fault here: no need to boot again
        outcome = boot(GetParam(), disk, at_most_once);
        if (!outcome.problem.empty()) ADD_FAILURE() << outcome.problem << "\n" << outcome.log;
        problem = disk.extract();
        if (!problem.empty()) ADD_FAILURE() << problem;
        EXPECT_TRUE(outcome.reset_flags.empty()) << "the PC restarted";
        return runcap_run(disk);
    }
    BootOutcome outcome;
};

// DOS refuses to open a read-only file for writing, and ZELKA asks first.
TEST_P(RealDos, AReadOnlyConfigSysStaysAsItWas) {
    BootDisk disk;
    lay_out(disk, {"RO", "/NOBOOT", "/DELAY=0"}, OLD_CONFIG);
    disk.put_text("ZELKA/RO.BAT", PAIR_BAT);
    disk.put_text("ZELKA/RO.SYS", PAIR_SYS);
    disk.make_read_only("CONFIG.SYS");
    RuncapRun r = boot_and_read(disk);
    ASSERT_TRUE(r.finished) << "no exit code recorded";
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(crlf(panel("NoBoot", "RO", "C:\\ZELKA") +
                   copy_ok("C:\\ZELKA\\RO.BAT", AUTOEXEC, static_cast<long>(crlf(PAIR_BAT).size())) +
                   copy_fail("C:\\ZELKA\\RO.SYS", CONFIG, "CONFIG.SYS", -1)),
              r.output);
    EXPECT_EQ(crlf(OLD_CONFIG), disk.read("CONFIG.SYS"));
    EXPECT_EQ(crlf(PAIR_BAT), disk.read("AUTOEXEC.BAT"));
}

// C: fills up in the middle of AUTOEXEC.BAT: a failed copy, not a short one.
TEST_P(RealDos, ADiskThatFillsUpFailsTheCopy) {
    const long CLUSTER = dos_cluster_bytes();
    BootDisk disk;
    lay_out(disk, {"BIG", "/NOBOOT", "/DELAY=0"}, OLD_CONFIG);
    disk.put_bytes("ZELKA/BIG.BAT", sample_bytes(static_cast<size_t>(10 * CLUSTER), 3));
    disk.put_text("ZELKA/BIG.SYS", PAIR_SYS);
    // RUNCAP's files take a cluster each before ZELKA runs: they are made
    // that big beforehand, so that cutting them gives their clusters back.
    for (const char* f : {"BOOT/R0.OUT", "BOOT/R0.RST", "BOOT/R0.RC"}) disk.put_bytes(f, std::string(static_cast<size_t>(CLUSTER), 'x'));
    disk.leave_free(4 * CLUSTER);
    RuncapRun r = boot_and_read(disk);
    ASSERT_TRUE(r.finished) << "no exit code recorded";
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(crlf(panel("NoBoot", "BIG", "C:\\ZELKA") +
                   copy_fail("C:\\ZELKA\\BIG.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1)),
              r.output);
    EXPECT_EQ(crlf(OLD_CONFIG), disk.read("CONFIG.SYS"));
}

// The pairs on an empty floppy drive, a critical error:
// tests/behaviour/critical_error_test.cpp.

std::string emulator_label(const ::testing::TestParamInfo<Emulator>& info) { return emulator_name(info.param); }

INSTANTIATE_TEST_SUITE_P(On, RealDos, ::testing::Values(Emulator::Qemu, Emulator::Bochs), emulator_label);

// ---- Ctrl-C with BREAK=ON: at the prompt, and what the break tests take out ----
// (A break before, during and after the copies: tests/behaviour/breaks_test.cpp.)

const std::string BREAK_CONFIG = "BREAK=ON\nFILES=20\nBUFFERS=20\n";
const std::string OLD_AUTOEXEC = "@C:\\BOOT\\RUN.BAT\n";

// The one "^C" line MS-DOS adds at a break comes out; nothing else does, so
// that the comparison still fails on it.
TEST(DosBreakEcho, ComesOutOnceAndNothingElseDoes) {
    const struct {
        const char* label;
        std::string output, seen;
    } cases[] = {
        {"no echo", "A\r\nB\r\n", "A\r\nB\r\n"},
        {"one echo between writes", "A\r\n^C\r\nB\r\n", "A\r\nB\r\n"},
        {"one echo at the end", "A\r\n^C\r\n", "A\r\n"},
        {"two echoes", "^C\r\nA\r\n^C\r\n", "^C\r\nA\r\n^C\r\n"},
        {"no line end", "A\r\n^CB\r\n", "A\r\n^CB\r\n"},
        {"a bare line feed", "A\r\n^C\nB\r\n", "A\r\n^C\nB\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.seen, without_dos_break_echo(c.output)) << c.label;
}

// At the /PROMPT question a Ctrl-C typed on the keyboard is a key like any
// other: the run goes on, with the DOS's own console and with MS-DOS's
// (played by CONBREAK.COM, whose int 1Bh handler ZELKA calls while the
// question waits). ZELKA reads the console itself here (RUNCAP would put a
// file in its place), so only standard output and the exit code are
// captured, by the shell.
TEST(CtrlCOnQemu, AtThePromptIsAnOrdinaryKey) {
    std::string missing = emulator_missing(Emulator::Qemu);
    if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    const struct {
        const char* label;
        std::string console;  // batch lines that install it ahead of the run
    } cases[] = {
        {"the DOS's own console", ""},
        {"MS-DOS's console", "C:\\BOOT\\CONBREAK\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        BootDisk disk;
        put_boot_tools(disk, "BOOT");
        disk.put_text("BOOT/RUN.BAT",
                      "@ECHO OFF\n" + c.console + "C:\\BOOT\\KEYWAIT /GO ABORT BOOT\n"
                      "C:\\BOOT\\ZELKA.COM DOS /NOBOOT /PROMPT /DELAY=0 > C:\\BOOT\\R0.OUT\n"
                      "IF ERRORLEVEL 1 GOTO OTHER\nECHO 0> C:\\BOOT\\R0.RC\nGOTO END\n"
                      ":OTHER\nECHO not 0> C:\\BOOT\\R0.RC\n:END\nC:\\BOOT\\POWEROFF\n");
        disk.put_text("AUTOEXEC.BAT", OLD_AUTOEXEC);
        disk.put_text("CONFIG.SYS", BREAK_CONFIG);
        put_dos_pair(disk, PAIR_BAT, PAIR_SYS);
        ASSERT_EQ("", disk.build());
        BootOptions options;
        options.keys.push_back({"KEYWAIT", "ctrl-c", 0.5});
        options.end_at_restart = true;
        BootOutcome o = boot(Emulator::Qemu, disk, options);
        ASSERT_EQ("", o.problem) << o.log;
        ASSERT_EQ("", disk.extract());
        EXPECT_EQ("0\r\n", disk.read("BOOT/R0.RC")) << "the exit code";
        EXPECT_EQ(crlf(panel("NoBoot", "DOS", "C:\\ZELKA") + pair_copies("DOS") + prompt() + delay_line(0)),
                  disk.read("BOOT/R0.OUT"));
        EXPECT_TRUE(o.reset_flags.empty()) << "the PC restarted";
    }
}

}  // namespace
