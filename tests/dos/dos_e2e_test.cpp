// Whole runs of ZELKA.COM inside DOSBox: the shared cases of tests/e2e with
// the same expected bytes as the Linux build, and what only DOS can show.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "cases.h"
#include "dosbox_harness.h"
#include "dosbox_machine.h"

// Failure messages name the case instead of an address.
void PrintTo(const RunCase* c, std::ostream* os) { *os << '"' << c->label << '"'; }

namespace {

// Every shared case of one kind on one drive, run once for the whole test
// program: the cases that end by themselves, or those that restart.
const std::vector<std::pair<const RunCase*, Outcome>>& shared_runs(bool restart_cases, Drive drive) {
    static std::map<std::pair<bool, Drive>, std::vector<std::pair<const RunCase*, Outcome>>> done;
    auto key = std::make_pair(restart_cases, drive);
    auto found = done.find(key);
    if (found != done.end()) return found->second;
    std::vector<const RunCase*> picked;
    for (const RunCase& c : run_cases()) {
        if (restarts(c) == restart_cases && dosbox_machine(drive).runs(c)) picked.push_back(&c);
    }
    std::vector<Outcome> outcomes = dosbox_machine(drive).run(picked);
    auto& runs = done[key];
    for (size_t i = 0; i < picked.size(); ++i) runs.push_back({picked[i], outcomes[i]});
    return runs;
}

void check_shared(const RunCase& c, Drive drive) {
    for (const auto& run : shared_runs(restarts(c), drive)) {
        if (run.first == &c) return check_outcome(c, run.second, dosbox_machine(drive).restart());
    }
    FAIL() << "case not run: " << c.label;
}

// ---- The shared cases --------------------------------------------------

class SharedCase : public ::testing::TestWithParam<const RunCase*> {};

TEST_P(SharedCase, WritesExactBytesAndLeavesTheDrive) { check_shared(*GetParam(), Drive::Folder); }

// DOSBox's FAT driver behaves unlike its folder drives: it ignores a write
// of zero bytes, and it keeps attributes.
class FloppyCase : public ::testing::TestWithParam<const RunCase*> {};
class HardDiskCase : public ::testing::TestWithParam<const RunCase*> {};

TEST_P(FloppyCase, WritesExactBytesOnAFatFloppy) { check_shared(*GetParam(), Drive::Floppy); }
TEST_P(HardDiskCase, WritesExactBytesOnAFatHardDisk) { check_shared(*GetParam(), Drive::HardDisk); }

std::vector<const RunCase*> cases_where(bool restart_cases, Drive drive = Drive::Folder) {
    std::vector<const RunCase*> v;
    for (const RunCase& c : run_cases()) {
        if (restarts(c) == restart_cases && dosbox_machine(drive).runs(c)) v.push_back(&c);
    }
    return v;
}

std::string shared_name(const ::testing::TestParamInfo<const RunCase*>& info) {
    return case_test_name(info.param->label, info.index);
}

INSTANTIATE_TEST_SUITE_P(Ending, SharedCase, ::testing::ValuesIn(cases_where(false)), shared_name);
INSTANTIATE_TEST_SUITE_P(Restarting, SharedCase, ::testing::ValuesIn(cases_where(true)), shared_name);
INSTANTIATE_TEST_SUITE_P(Floppy, FloppyCase, ::testing::ValuesIn(cases_where(false, Drive::Floppy)), shared_name);
INSTANTIATE_TEST_SUITE_P(HardDisk, HardDiskCase, ::testing::ValuesIn(cases_where(false, Drive::HardDisk)),
                         shared_name);

}  // namespace
