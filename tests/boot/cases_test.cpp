// The shared end-to-end cases on a booted DOS: the same expected bytes as the
// Linux build and DOSBox, with a real DOS kernel and its shell.
#include <gtest/gtest.h>

#include <map>

#include "boot_machine.h"
#include "cases.h"

void PrintTo(const RunCase* c, std::ostream* os) { *os << '"' << c->label << '"'; }

namespace {

// Every shared case of one kind on one emulator, run once per test program.
const std::vector<std::pair<const RunCase*, Outcome>>& runs(Emulator e, bool restart_cases) {
    static std::map<std::pair<int, bool>, std::vector<std::pair<const RunCase*, Outcome>>> all;
    auto key = std::make_pair(static_cast<int>(e), restart_cases);
    auto found = all.find(key);
    if (found != all.end()) return found->second;
    const Machine& m = boot_machine(e);
    std::vector<const RunCase*> picked;
    for (const RunCase& c : run_cases()) {
        if (restarts(c) == restart_cases && m.runs(c)) picked.push_back(&c);
    }
    const std::vector<Outcome> outcomes = m.run(picked);
    auto& r = all[key];
    for (size_t i = 0; i < picked.size(); ++i) r.push_back({picked[i], outcomes[i]});
    return r;
}

std::vector<const RunCase*> cases_where(bool restart_cases) {
    std::vector<const RunCase*> v;
    for (const RunCase& c : run_cases()) {
        if (restarts(c) == restart_cases && boot_machine(Emulator::Qemu).runs(c)) v.push_back(&c);
    }
    return v;
}

void check_case(Emulator e, const RunCase& c) {
    const Machine& m = boot_machine(e);
    const std::string missing = m.missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    for (const auto& run : runs(e, restarts(c))) {
        if (run.first == &c) return check_outcome(c, run.second, m.restart());
    }
    FAIL() << "case not run: " << c.label;
}

class FreeDosCase : public ::testing::TestWithParam<const RunCase*> {};

TEST_P(FreeDosCase, OnQemu) { check_case(Emulator::Qemu, *GetParam()); }
TEST_P(FreeDosCase, OnBochs) { check_case(Emulator::Bochs, *GetParam()); }

std::string case_name(const ::testing::TestParamInfo<const RunCase*>& info) {
    return case_test_name(info.param->label, info.index);
}

INSTANTIATE_TEST_SUITE_P(Ending, FreeDosCase, ::testing::ValuesIn(cases_where(false)), case_name);
INSTANTIATE_TEST_SUITE_P(Restarting, FreeDosCase, ::testing::ValuesIn(cases_where(true)), case_name);

}  // namespace
