// A critical disk error (a drive with no disk in it) fails the copy it
// comes in instead of asking Abort, Retry, Fail, which nobody would answer:
// the run ends with 99 and the startup files stay as they were. On every
// machine that can leave a drive empty (Machine::empty_drive): today the
// booted DOS's floppy drive A:.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine.h"

namespace {

using namespace expect;

const std::vector<PcFile> OLD_STARTUP = {{"AUTOEXEC.BAT", "REM before\r\n"}, {"CONFIG.SYS", "FILES=20\r\n"}};

// The pairs on the empty drive.
RunCase on_empty_drive(const Machine& m) {
    const std::string dir = m.empty_drive() + ":\\ZELKA";
    return RunCase("the pairs on an empty drive")
        .with_args({"DOS", "/BOOTDIR=" + dir, "/NOBOOT", "/DELAY=0"})
        .with_files(OLD_STARTUP)
        .with_status(99)
        .with_output(crlf(panel("NoBoot", "DOS", dir) +
                          copy_fail(dir + "\\DOS.BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1)))
        .with_after(OLD_STARTUP);
}

class CriticalError : public ::testing::TestWithParam<const Machine*> {};

TEST_P(CriticalError, FailsTheCopyWithoutAQuestion) {
    const Machine& m = *GetParam();
    const std::string missing = m.missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const RunCase c = on_empty_drive(m);
    const std::vector<Outcome> o = m.run_with_empty_drive({&c});
    check_outcome(c, o.at(0), m.restart());
}

std::vector<const Machine*> with_an_empty_drive() {
    std::vector<const Machine*> all;
    for (const Machine* m : machines()) {
        if (!m->empty_drive().empty()) all.push_back(m);
    }
    return all;
}

std::string machine_name(const ::testing::TestParamInfo<const Machine*>& info) { return info.param->name(); }

INSTANTIATE_TEST_SUITE_P(OnAnEmptyDrive, CriticalError, ::testing::ValuesIn(with_an_empty_drive()), machine_name);
// The Linux build's and DOSBox's test programs: no machine has an empty drive.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CriticalError);

}  // namespace
