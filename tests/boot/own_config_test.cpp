// FreeDOS reads C:\FDCONFIG.SYS ahead of CONFIG.SYS: a pair installed there
// would not take effect, so ZELKA refuses and changes nothing. A
// DCONFIG.SYS, which only the DR-DOS family reads, changes nothing on
// FreeDOS. The layouts are FreeDOS's: they run where the disks boot
// FreeDOS, the suite's own (ZELKA_FREEDOS) or a user's (ZELKA_BOOT_DISK).
//
// The shared table's FreeDOS rows (tests/support/cases.cpp) run on these
// machines too, in the boots of boot.<emulator>.cases; what these tests add
// is what a row cannot show: FreeDOS itself booting through FDCONFIG.SYS's
// SHELL line into FDAUTO.BAT with ZELKA refusing there, every file of C:
// compared, and the pair taking effect at the next boot beside a DCONFIG.SYS.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "boot_harness.h"
#include "boot_tools.h"
#include "cases.h"
#include "dos_source.h"
#include "test_files.h"

namespace {

using namespace expect;

// Every file and folder under dir, by its path from there: a file's bytes,
// a folder as "<dir>".
void list_tree(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& out) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string host = dir + "/" + name;
        struct stat st;
        if (::stat(host.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            out[prefix + name] = "<dir>";
            list_tree(host, prefix + name + "/", out);
        } else {
            out[prefix + name] = testfiles::slurp(host);
        }
    }
    ::closedir(d);
}

std::map<std::string, std::string> tree_of(BootDisk& disk) {
    std::map<std::string, std::string> t;
    std::string problem = disk.extract();
    if (!problem.empty()) ADD_FAILURE() << problem;
    list_tree(disk.extracted(), "", t);
    return t;
}

// ZELKA.COM of the build, among the boot tools.
std::string zelka_com() {
    std::stringstream tools(BOOT_TOOLS);
    std::string tool;
    while (std::getline(tools, tool, '|')) {
        if (tool.size() >= 9 && tool.compare(tool.size() - 9, 9, "ZELKA.COM") == 0) return tool;
    }
    return "";
}

class OwnConfig : public ::testing::TestWithParam<Emulator> {
protected:
    void SetUp() override {
        if (boot_dos_name() != "FreeDOS") GTEST_SKIP() << "FreeDOS's own layouts: ZELKA_BOOT_DISK's DOS is " << boot_dos_name();
        std::string missing = emulator_missing(GetParam());
        if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    }
};

// As FreeDOS 1.3 installs itself: FDCONFIG.SYS, whose SHELL line names
// FDAUTO.BAT, and no AUTOEXEC.BAT or CONFIG.SYS. FDAUTO.BAT runs ZELKA DOS
// (a warm restart, were it not refused) through RUNCAP, which writes its
// capture files in C:\BOOT; nothing else on C: may change.
TEST_P(OwnConfig, FdconfigSysIsRefusedAndNothingChanges) {
    BootDisk disk;
    put_boot_tools(disk, "BOOT");
    disk.put_program(zelka_com(), "ZELKA");
    put_dos_pair(disk, PAIR_BAT, PAIR_SYS);
    disk.put_bytes("BOOT/R0.TL", " DOS /DELAY=0");
    disk.put_bytes("BOOT/R0.ENV", "");
    disk.put_bytes("BOOT/R0.IN", "");
    disk.put_text("FDCONFIG.SYS", "FILES=20\nSHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\FDAUTO.BAT\n");
    disk.put_text("FDAUTO.BAT", "@ECHO OFF\nC:\\BOOT\\RUNCAP C:\\ZELKA\\ZELKA.COM C:\\BOOT\\R0\nC:\\BOOT\\POWEROFF\n");
    ASSERT_EQ("", disk.build());
    const std::map<std::string, std::string> before = tree_of(disk);
    ASSERT_EQ(1u, before.count("FDAUTO.BAT"));

    BootOptions options;
    options.end_at_restart = true;
    BootOutcome o = boot(GetParam(), disk, options);
    ASSERT_EQ("", o.problem) << o.log;
    EXPECT_TRUE(o.reset_flags.empty()) << "the PC restarted";
    std::map<std::string, std::string> after = tree_of(disk);
    RuncapRun r = runcap_run(disk);
    ASSERT_TRUE(r.finished) << "no exit code recorded: FreeDOS did not run FDAUTO.BAT, or ZELKA did not end";
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(crlf(panel("Warm", "DOS", "C:\\ZELKA") + own_startup("FDCONFIG.SYS")), r.output);
    for (const char* capture : {"BOOT/R0.OUT", "BOOT/R0.RST", "BOOT/R0.RC"}) after.erase(capture);
    EXPECT_EQ(before, after) << "the files of C: changed";
}

// A DOS of the DR-DOS family would read DCONFIG.SYS first; FreeDOS reads
// CONFIG.SYS: the switch goes through, and the next boot has the new pair,
// whose marker driver CFGSHOW reports (DCONFIG.SYS loads another marker).
TEST_P(OwnConfig, DconfigSysIsNoneOfFreeDossAndTheSwitchTakesEffect) {
    BootDisk disk;
    put_boot_tools(disk);
    disk.put_text("DCONFIG.SYS", "DEVICE=C:\\CFGMARK.SYS DCONFIG\nFILES=20\n");
    disk.put_text("CONFIG.SYS", "FILES=20\n");
    disk.put_text("AUTOEXEC.BAT",
                  "@ECHO OFF\nC:\\CFGSHOW boot 1 with pair>> C:\\LOG.TXT\nC:\\ZELKA.COM ONE /DELAY=0 >> C:\\LOG.TXT\n"
                  "C:\\POWEROFF\n");
    const std::string one_bat = "@ECHO OFF\nC:\\CFGSHOW boot 2 with pair>> C:\\LOG.TXT\nC:\\POWEROFF\n";
    const std::string one_sys = "DEVICE=C:\\CFGMARK.SYS ONE\nFILES=20\n";
    disk.put_text("ZELKA/ONE.BAT", one_bat);
    disk.put_text("ZELKA/ONE.SYS", one_sys);
    ASSERT_EQ("", disk.build());

    BootOutcome o = boot(GetParam(), disk);
    ASSERT_EQ("", o.problem) << o.log;
    ASSERT_EQ("", disk.extract());
    EXPECT_EQ(crlf("boot 1 with pair none\n" + panel("Warm", "ONE", "C:\\ZELKA") +
                   copy_ok("C:\\ZELKA\\ONE.BAT", AUTOEXEC, static_cast<long>(crlf(one_bat).size())) +
                   copy_ok("C:\\ZELKA\\ONE.SYS", CONFIG, static_cast<long>(crlf(one_sys).size())) +
                   delay_line(0) + "WARM Booting\nboot 2 with pair ONE\n"),
              disk.read("LOG.TXT"));
    EXPECT_EQ(std::vector<int>{0x1234}, o.reset_flags);
    EXPECT_EQ(crlf("DEVICE=C:\\CFGMARK.SYS DCONFIG\nFILES=20\n"), disk.read("DCONFIG.SYS"));
    EXPECT_TRUE(o.powered_off);
}

std::string emulator_label(const ::testing::TestParamInfo<Emulator>& info) { return emulator_name(info.param); }

INSTANTIATE_TEST_SUITE_P(On, OwnConfig, ::testing::Values(Emulator::Qemu, Emulator::Bochs), emulator_label);

}  // namespace
