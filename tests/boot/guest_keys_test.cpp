// On FreeDOS without an emulator's monitor: Ctrl-C stored in the BIOS
// keyboard buffer by KEYPUT.COM from inside the guest (Bochs has no monitor
// to press keys with), and devices named as the pair.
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
const std::string BREAK_CONFIG = "BREAK=ON\nFILES=20\nBUFFERS=20\n";

// The tools in C:\BOOT; RUN.BAT runs `before`, then ZELKA once per command
// tail, then powers the PC off.
void lay_out(BootDisk& disk, const std::vector<std::string>& tails, const std::string& config,
             const std::string& before = "") {
    std::string run = before;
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

struct GuestBreak {
    std::string label;
    std::string keyput;  // KEYPUT's arguments: where (and how many ticks later) Ctrl-C comes
    std::vector<std::string> args;
    std::string output;  // "<copies>" stands for both copies
    bool installed;      // the pair is in place afterwards
};

void PrintTo(const GuestBreak& c, std::ostream* os) { *os << c.label; }

class GuestCtrlC : public ::testing::TestWithParam<GuestBreak> {};

// DOS, with BREAK=ON, meets the Ctrl-C at its next call; ZELKA ends with 99
// and never inside a copy: before the copies nothing changed, in a copy both
// are made, in the wait the restart is called off.
TEST_P(GuestCtrlC, EndsTheRunWith99AtTheRightPoint) {
    const GuestBreak& c = GetParam();
    std::string missing = emulator_missing(Emulator::Bochs);
    if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    BootDisk disk;
    lay_out(disk, {command_tail(c.args)}, BREAK_CONFIG, "C:\\BOOT\\KEYPUT " + c.keyput + "\n");
    const std::string bat = copymark_bat();
    put_dos_pair(disk, bat, PAIR_SYS);
    boot_once(Emulator::Bochs, disk);
    RuncapRun r = runcap_run(disk, 0);
    ASSERT_TRUE(r.finished) << "no exit code recorded";
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(crlf(with_copies(c.output, bat, PAIR_SYS)), r.output);
    EXPECT_EQ(crlf(c.installed ? bat : RUN_AUTOEXEC), disk.read("AUTOEXEC.BAT"));
    EXPECT_EQ(crlf(c.installed ? PAIR_SYS : BREAK_CONFIG), disk.read("CONFIG.SYS"));
}

std::vector<GuestBreak> guest_breaks() {
    const std::string warm = panel("Warm", "DOS", "C:\\ZELKA");
    return {
        {"before the copies", "Zelka Info", {"DOS", "/DELAY=0"}, warm, false},
        {"during a copy", "COPYMARK", {"DOS", "/DELAY=0"}, warm + "<copies>", true},
        // A second after the delay line: inside the five seconds.
        {"during the wait", "/T 18 Delay Time", {"DOS"}, warm + "<copies>" + delay_line(5), true},
    };
}

std::string break_label(const ::testing::TestParamInfo<GuestBreak>& info) {
    std::string n;
    for (char ch : info.param.label) n += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(OnBochs, GuestCtrlC, ::testing::ValuesIn(guest_breaks()), break_label);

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
