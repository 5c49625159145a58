// Real restarts: ZELKA.COM on DOS (FreeDOS, or the user's disk), booted in QEMU and in Bochs, switches
// the pair, restarts the PC, and the PC comes up with the other pair.
#include <gtest/gtest.h>

#include "boot_harness.h"
#include "boot_tools.h"
#include "cases.h"

// Failure messages name the emulator.
namespace {

const int WARM_FLAG = 0x1234;
const int COLD_FLAG = 0;

class Restart : public ::testing::TestWithParam<Emulator> {
protected:
    void SetUp() override {
        std::string missing = emulator_missing(GetParam());
        if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    }
};

// Boot 1 runs ZELKA ONE (warm); DOS comes up with ONE.SYS, whose marker
// driver CFGSHOW reports in ONE.BAT, which runs ZELKA TWO /COLD; boot 3 has
// TWO's pair. A driver line is what every DOS from 3.3 on reads in CONFIG.SYS.
TEST_P(Restart, TheNextBootRunsTheNewPair) {
    BootDisk disk;
    put_boot_tools(disk);
    disk.put_text("CONFIG.SYS", "FILES=20\n");
    disk.put_text("AUTOEXEC.BAT",
                  "@ECHO OFF\nC:\\CFGSHOW boot 1 with pair>> C:\\LOG.TXT\nC:\\MARKFLAG\nC:\\ZELKA.COM ONE /DELAY=0\n"
                  "ECHO ZELKA ONE came back>> C:\\LOG.TXT\nC:\\POWEROFF\n");
    disk.put_text("ZELKA/ONE.SYS", "DEVICE=C:\\CFGMARK.SYS ONE\nFILES=20\n");
    disk.put_text("ZELKA/ONE.BAT",
                  "@ECHO OFF\nC:\\CFGSHOW boot 2 with pair>> C:\\LOG.TXT\nC:\\MARKFLAG\n"
                  "C:\\ZELKA.COM TWO /COLD /DELAY=0\nECHO ZELKA TWO came back>> C:\\LOG.TXT\nC:\\POWEROFF\n");
    disk.put_text("ZELKA/TWO.SYS", "DEVICE=C:\\CFGMARK.SYS TWO\n");
    disk.put_text("ZELKA/TWO.BAT", "@ECHO OFF\nC:\\CFGSHOW boot 3 with pair>> C:\\LOG.TXT\nC:\\POWEROFF\n");
    ASSERT_EQ("", disk.build());

    BootOutcome o = boot(GetParam(), disk);
    ASSERT_EQ("", o.problem) << o.log;
    ASSERT_EQ("", disk.extract());
    EXPECT_EQ(expect::crlf("boot 1 with pair none\nboot 2 with pair ONE\nboot 3 with pair TWO\n"), disk.read("LOG.TXT"));
    EXPECT_EQ((std::vector<int>{WARM_FLAG, COLD_FLAG}), o.reset_flags) << "the reset-flag word at each restart";
    EXPECT_EQ(expect::crlf("DEVICE=C:\\CFGMARK.SYS TWO\n"), disk.read("CONFIG.SYS"));
    EXPECT_TRUE(o.powered_off);
    RecordProperty("seconds", std::to_string(o.seconds));
}

// Everything the restarting run wrote into a redirected file is on the disk
// after the restart.
TEST_P(Restart, TheRunsRedirectedOutputOutlivesTheRestart) {
    BootDisk disk;
    put_boot_tools(disk);
    const std::string bat = "@ECHO OFF\nECHO boot 2>> C:\\LOG.TXT\nC:\\POWEROFF\n";
    const std::string sys = "FILES=20\n";
    disk.put_text("AUTOEXEC.BAT",
                  "@ECHO OFF\nECHO boot 1>> C:\\LOG.TXT\nC:\\ZELKA.COM ONE /DELAY=0 >> C:\\LOG.TXT\nC:\\POWEROFF\n");
    disk.put_text("ZELKA/ONE.BAT", bat);
    disk.put_text("ZELKA/ONE.SYS", sys);
    ASSERT_EQ("", disk.build());

    BootOutcome o = boot(GetParam(), disk);
    ASSERT_EQ("", o.problem) << o.log;
    ASSERT_EQ("", disk.extract());
    const long bat_size = static_cast<long>(expect::crlf(bat).size());
    const long sys_size = static_cast<long>(expect::crlf(sys).size());
    EXPECT_EQ(expect::crlf("boot 1\n" + expect::panel("Warm", "ONE", "C:\\ZELKA") +
                           expect::copy_ok("C:\\ZELKA\\ONE.BAT", "C:\\AUTOEXEC.BAT", bat_size) +
                           expect::copy_ok("C:\\ZELKA\\ONE.SYS", "C:\\CONFIG.SYS", sys_size) +
                           expect::delay_line(0) + "WARM Booting\n" + "boot 2\n"),
              disk.read("LOG.TXT"));
    EXPECT_EQ(std::vector<int>{WARM_FLAG}, o.reset_flags);
}

std::string emulator_label(const ::testing::TestParamInfo<Emulator>& info) { return emulator_name(info.param); }

INSTANTIATE_TEST_SUITE_P(On, Restart, ::testing::Values(Emulator::Qemu, Emulator::Bochs), emulator_label);

}  // namespace
