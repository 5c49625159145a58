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
    RunCase c(std::string("a read-only ") + row.path);
    c.with_args({"DOS", "/NOBOOT", "/DELAY=0"})
        .with_files({{"ZELKA/DOS.BAT", BAT}, {"ZELKA/DOS.SYS", SYS}, {"AUTOEXEC.BAT", "REM before\r\n"},
                     {"CONFIG.SYS", "FILES=20\r\n"}});
    c.with_files(m.drive_for(c)).with_status(99);
    std::map<std::string, std::string> old;
    for (const PcFile& f : c.files) old[f.path] = f.bytes;
    const std::string bat_fails = copy_fail("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1);
    const std::string bat_ok = copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size()));
    const std::string sys_fails = copy_fail("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", "CONFIG.SYS", -1);
    if (std::string(row.path) == "AUTOEXEC.BAT") {
        return c.with_output(crlf(panel("NoBoot", "DOS", "C:\\ZELKA") + bat_fails))
            .with_after({{"AUTOEXEC.BAT", old["AUTOEXEC.BAT"]}, {"CONFIG.SYS", old["CONFIG.SYS"]}});
    }
    return c.with_output(crlf(panel("NoBoot", "DOS", "C:\\ZELKA") + bat_ok + sys_fails))
        .with_after({{"AUTOEXEC.BAT", BAT}, {"CONFIG.SYS", old["CONFIG.SYS"]}});
}

struct ReadOnlyRun {
    const Machine* machine;
    size_t row;
};

void PrintTo(const ReadOnlyRun& r, std::ostream* os) {
    *os << r.machine->name() << ": a read-only " << ROWS[r.row].path;
}

// The rows of a machine, each made once.
const std::vector<RunCase>& read_only_cases(const Machine& m) {
    static std::map<const Machine*, std::vector<RunCase>> made;
    std::vector<RunCase>& cases = made[&m];
    if (cases.empty()) {
        for (const ReadOnlyRow& row : ROWS) cases.push_back(read_only_case(m, row));
    }
    return cases;
}

// Every row of a machine run in one batch when the first is checked.
const Outcome& read_only_outcome(const Machine& m, const RunCase& c) {
    static Batches batches([](const Machine& on, const std::vector<const RunCase*>& batch) {
        std::vector<std::string> paths;
        for (const RunCase* one : batch) {
            for (size_t i = 0; i < ROW_COUNT; ++i) {
                if (one == &read_only_cases(on)[i]) paths.push_back(ROWS[i].path);
            }
        }
        return on.run_with_read_only(batch, paths);
    });
    return batches.of(m, c, [&m] {
        std::vector<const RunCase*> all;
        for (const RunCase& one : read_only_cases(m)) all.push_back(&one);
        return all;
    });
}

class ReadOnlyFile : public ::testing::TestWithParam<ReadOnlyRun> {};

TEST_P(ReadOnlyFile, FailsItsCopyAndKeepsItsBytes) {
    const Machine& m = *GetParam().machine;
    const std::string missing = m.missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const RunCase& c = read_only_cases(m).at(GetParam().row);
    check_outcome(c, read_only_outcome(m, c), m.restart());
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
