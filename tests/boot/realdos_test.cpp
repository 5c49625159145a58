// What only a real DOS kernel shows: a disk that fills up, on DOS booted in
// QEMU and Bochs.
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

// A read-only startup file: tests/behaviour/read_only_test.cpp.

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

// ---- What the break tests take out ----
// (A break before, during and after the copies: tests/behaviour/breaks_test.cpp.)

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

// Ctrl-C, Escape and a letter at the /PROMPT question, on QEMU's keyboard
// with both consoles: tests/behaviour/console_test.cpp.

}  // namespace
