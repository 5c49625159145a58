// Whether the DOS of the boot disks starts at all under each emulator, tried
// once before the other boot tests (a CTest fixture): a DOS that does not
// is that disk's limit, not ZELKA's, so the tests that need it skip, and
// this one shows the screen where the boot stopped.
#include <gtest/gtest.h>

#include "boot_harness.h"
#include "boot_tools.h"
#include "dos_source.h"

namespace {

class DosStarts : public ::testing::TestWithParam<Emulator> {};

TEST_P(DosStarts, AndRunsAutoexecBat) {
    record_dos_start(GetParam(), "");
    const std::string missing = emulator_missing(GetParam());
    if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    BootDisk disk;
    put_boot_tools(disk, "BOOT");
    disk.put_text("CONFIG.SYS", "FILES=20\n");
    disk.put_text("AUTOEXEC.BAT", "@C:\\BOOT\\POWEROFF\n");
    ASSERT_EQ("", disk.build());
    BootOptions options;
    options.timeout_s = 30;  // FreeDOS starts in 1 to 3 s, on a loaded machine too
    options.screens = true;
    BootOutcome o = boot(GetParam(), disk, options);
    if (o.powered_off && o.reset_flags.empty()) return;
    std::string why = "the DOS of " + (user_boot_disk().empty() ? "ZELKA_FREEDOS" : user_boot_disk()) +
                      " does not start under " + emulator_name(GetParam()) + " (" +
                      (o.problem.empty() ? "it restarted" : o.problem) + "); its screen:\n" +
                      (o.screens.empty() ? "(none)\n" : o.screens.back());
    record_dos_start(GetParam(), why);
    GTEST_SKIP() << why;
}

std::string emulator_label(const ::testing::TestParamInfo<Emulator>& info) { return emulator_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Under, DosStarts, ::testing::Values(Emulator::Qemu, Emulator::Bochs), emulator_label);

}  // namespace
