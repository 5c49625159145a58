// Whole runs of the shared table (tests/support/cases.cpp) on every machine of
// the test program that runs them: the exact bytes written, the status, the
// restart and the drive afterwards. The cases that end by themselves and
// those that restart the PC are apart (Ending/, Restarting/), as a machine
// runs each kind in boots of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "machine.h"

namespace {

struct CaseRun {
    const Machine* machine;
    const RunCase* c;
    size_t index;  // in run_cases()
};

void PrintTo(const CaseRun& r, std::ostream* os) { *os << r.machine->name() << ": " << r.c->label; }

const char TEST_NAME[] = "WritesExactBytesAndLeavesTheDrive";

std::string run_name(const CaseRun& r) { return r.machine->name() + "_" + case_test_name(r.c->label, r.index); }

std::vector<CaseRun> every_case(bool restarting) {
    std::vector<CaseRun> all;
    for (const Machine* m : machines()) {
        for (size_t i = 0; i < run_cases().size(); ++i) {
            const RunCase& c = run_cases()[i];
            if (restarts(c) == restarting && m->runs(c)) all.push_back({m, &c, i});
        }
    }
    return all;
}

// Every selected case of one kind on one machine, run as one batch when the
// first of them is checked: the machine shares out its boots.
const Outcome& outcome_of(const CaseRun& run) {
    static Batches batches([](const Machine& m, const std::vector<const RunCase*>& batch) { return m.run(batch); });
    return batches.of(*run.machine, *run.c, [&run] {
        const bool restarting = restarts(*run.c);
        const std::string prefix = std::string(restarting ? "Restarting" : "Ending") + "/Install." + TEST_NAME + "/";
        const std::set<std::string> selected = selected_tests();
        std::vector<const RunCase*> with;
        for (const CaseRun& r : every_case(restarting)) {
            if (r.machine == run.machine && selected.count(prefix + run_name(r))) with.push_back(r.c);
        }
        return with;
    });
}

class Install : public ::testing::TestWithParam<CaseRun> {};

TEST_P(Install, WritesExactBytesAndLeavesTheDrive) {
    const CaseRun& run = GetParam();
    const std::string missing = run.machine->missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    check_outcome(*run.c, outcome_of(run), run.machine->restart());
}

std::string name_of(const ::testing::TestParamInfo<CaseRun>& info) { return run_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Ending, Install, ::testing::ValuesIn(every_case(false)), name_of);
INSTANTIATE_TEST_SUITE_P(Restarting, Install, ::testing::ValuesIn(every_case(true)), name_of);

}  // namespace
