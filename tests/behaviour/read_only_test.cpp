// A read-only startup file is refused before anything is written to it:
// its copy fails with its failure block, the run ends with 99, and the file
// keeps its bytes (a DOS refuses to open it for writing, and ZELKA asks
// first). On every machine that can make a file of C: read-only
// (Machine::makes_read_only): the Linux build on a PC folder (no write
// permission) and on an image, DOSBox's FAT images, the booted DOS.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "machine.h"

namespace {

using namespace expect;

const std::string BAT = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string SYS = "FILES=30\r\n";

struct ReadOnlyRow {
    const char* name;  // for the test's name
    const char* path;  // the startup file made read-only
};

const ReadOnlyRow ROWS[] = {
    {"CONFIG_SYS", "CONFIG.SYS"},
    {"AUTOEXEC_BAT", "AUTOEXEC.BAT"},
};
const size_t ROW_COUNT = sizeof ROWS / sizeof ROWS[0];

// The run of a row, with the machine's own startup files as the old ones.
RunCase read_only_case(const Machine& m, const ReadOnlyRow& row) {
    RunCase c{std::string("a read-only ") + row.path,
              {"DOS", "/NOBOOT", "/DELAY=0"},
              {{"ZELKA/DOS.BAT", BAT}, {"ZELKA/DOS.SYS", SYS}, {"AUTOEXEC.BAT", "REM before\r\n"},
               {"CONFIG.SYS", "FILES=20\r\n"}}};
    c.files = m.drive_for(c);
    std::map<std::string, std::string> old;
    for (const PcFile& f : c.files) old[f.path] = f.bytes;
    c.status = 99;
    const std::string bat_fails = copy_fail("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1);
    const std::string bat_ok = copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size()));
    const std::string sys_fails = copy_fail("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", "CONFIG.SYS", -1);
    if (std::string(row.path) == "AUTOEXEC.BAT") {
        c.output = crlf(panel("NoBoot", "DOS", "C:\\ZELKA") + bat_fails);
        c.after = {{"AUTOEXEC.BAT", old["AUTOEXEC.BAT"]}, {"CONFIG.SYS", old["CONFIG.SYS"]}};
    } else {
        c.output = crlf(panel("NoBoot", "DOS", "C:\\ZELKA") + bat_ok + sys_fails);
        c.after = {{"AUTOEXEC.BAT", BAT}, {"CONFIG.SYS", old["CONFIG.SYS"]}};
    }
    return c;
}

struct ReadOnlyRun {
    const Machine* machine;
    size_t row;
};

void PrintTo(const ReadOnlyRun& r, std::ostream* os) {
    *os << r.machine->name() << ": a read-only " << ROWS[r.row].path;
}

// Every row of a machine, made and run when the first is checked.
struct MachineRuns {
    std::vector<RunCase> cases;
    std::vector<Outcome> outcomes;
};

const MachineRuns& runs_of(const Machine& m) {
    static std::map<const Machine*, MachineRuns> done;
    auto found = done.find(&m);
    if (found != done.end()) return found->second;
    MachineRuns& runs = done[&m];
    std::vector<std::string> paths;
    for (const ReadOnlyRow& row : ROWS) {
        runs.cases.push_back(read_only_case(m, row));
        paths.push_back(row.path);
    }
    std::vector<const RunCase*> batch;
    for (const RunCase& c : runs.cases) batch.push_back(&c);
    runs.outcomes = m.run_with_read_only(batch, paths);
    return runs;
}

class ReadOnlyFile : public ::testing::TestWithParam<ReadOnlyRun> {};

TEST_P(ReadOnlyFile, FailsItsCopyAndKeepsItsBytes) {
    const Machine& m = *GetParam().machine;
    const std::string missing = m.missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const MachineRuns& runs = runs_of(m);
    check_outcome(runs.cases[GetParam().row], runs.outcomes[GetParam().row], m.restart());
}

std::vector<ReadOnlyRun> every_run() {
    std::vector<ReadOnlyRun> all;
    for (const Machine* m : machines()) {
        if (!m->makes_read_only()) continue;
        for (size_t i = 0; i < ROW_COUNT; ++i) all.push_back({m, i});
    }
    return all;
}

std::string run_name(const ::testing::TestParamInfo<ReadOnlyRun>& info) {
    return info.param.machine->name() + "_" + ROWS[info.param.row].name;
}

INSTANTIATE_TEST_SUITE_P(ReadOnly, ReadOnlyFile, ::testing::ValuesIn(every_run()), run_name);

}  // namespace
