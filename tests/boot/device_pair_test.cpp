// Devices named as the pair, on FreeDOS.
//
// Each boot's C:\AUTOEXEC.BAT hands over to C:\BOOT\RUN.BAT, which runs
// ZELKA.COM through RUNCAP.COM once per run (C:\BOOT\R<n>.*) and powers off.
#include <gtest/gtest.h>

#include "boot_harness.h"
#include "boot_tools.h"
#include "cases.h"

namespace {

using namespace expect;

const std::string RUN_AUTOEXEC = "@C:\\BOOT\\RUN.BAT\n";

// The tools in C:\BOOT; RUN.BAT runs ZELKA once per command tail, then
// powers the PC off.
void lay_out(BootDisk& disk, const std::vector<std::string>& tails, const std::string& config) {
    std::string run;
    for (size_t i = 0; i < tails.size(); ++i) run += runcap_line(i);
    lay_out_runs(disk, tails, run, config);
}

// Boots once, reads the disk back; a restart is a fault here.
void boot_once(Emulator e, BootDisk& disk) {
    ASSERT_EQ("", disk.build());
    BootOptions options;
    options.end_at_restart = true;
    BootOutcome o = boot(e, disk, options);
    ASSERT_EQ("", o.problem) << o.log;
    ASSERT_EQ("", disk.extract());
    EXPECT_TRUE(o.reset_flags.empty()) << "the PC restarted";
}

// ---- Devices as the pair ----------------------------------------------------

class DevicePair : public ::testing::TestWithParam<Emulator> {};

// A device opens like a file but is none (NUL and PRN would read zeros
// without end, CON would wait for the keyboard): the copy fails before
// AUTOEXEC.BAT is opened, and both startup files stay as they were.
TEST_P(DevicePair, FailsTheCopyBeforeAnythingIsWritten) {
    std::string missing = emulator_missing(GetParam());
    if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    const std::vector<std::string> devices = {"NUL", "PRN", "LPT1", "CON", "AUX"};
    std::vector<std::string> tails;
    for (const std::string& d : devices) tails.push_back(" " + d + " /NOBOOT /DELAY=0");
    BootDisk disk;
    lay_out(disk, tails, PAIR_SYS);
    // C:\ZELKA is there, with a pair in it: the device is found in a
    // directory that exists, as a user's would be.
    put_dos_pair(disk, PAIR_BAT, PAIR_SYS);
    boot_once(GetParam(), disk);
    for (size_t i = 0; i < devices.size(); ++i) {
        RuncapRun r = runcap_run(disk, i);
        ASSERT_TRUE(r.finished) << devices[i] << ": no exit code recorded";
        EXPECT_EQ(99, r.status) << devices[i];
        EXPECT_EQ(crlf(panel("NoBoot", devices[i], "C:\\ZELKA") +
                       copy_fail("C:\\ZELKA\\" + devices[i] + ".BAT", AUTOEXEC, "AUTOEXEC.BAT", -1)),
                  r.output)
            << devices[i];
    }
    EXPECT_EQ(crlf(RUN_AUTOEXEC), disk.read("AUTOEXEC.BAT"));
    EXPECT_EQ(crlf(PAIR_SYS), disk.read("CONFIG.SYS"));
}

std::string emulator_label(const ::testing::TestParamInfo<Emulator>& info) { return emulator_name(info.param); }

INSTANTIATE_TEST_SUITE_P(On, DevicePair, ::testing::Values(Emulator::Qemu, Emulator::Bochs), emulator_label);

}  // namespace
