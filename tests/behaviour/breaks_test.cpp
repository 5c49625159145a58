// A break (Ctrl-C, Ctrl-Break; SIGINT, SIGTERM, SIGHUP on Linux) never ends
// ZELKA inside a copy, and the run always ends with 99 and no restart:
// before the copies nothing has changed, during them both are made, in the
// wait the restart is called off. One test, on every machine of the test
// program and every way it has of breaking in (machine.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine.h"

namespace {

using namespace expect;

const std::string OLD_AUTOEXEC = "REM before\r\n";
const std::string OLD_CONFIG = "FILES=20\r\n";
// The line "REM COPYMARK" in the middle of the second block a copy of it
// writes: where KEYPUT and KEYWAIT break into a copy.
const std::string BAT = "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS\r\nREM " + std::string(1200, '-') +
                        "\r\nREM COPYMARK\r\nREM " + std::string(3000, '-') + "\r\n";
const std::string SYS = "FILES=30\r\nBUFFERS=30\r\n";

// The run a break comes into at `point`, and what it must leave. It would
// restart, but where the DOS refuses that (DOSBox's own): /NOBOOT.
RunCase scene(const Machine& m, BreakPoint point) {
    const bool noboot = m.restart() == Restart::RefusedByDos;
    RunCase c = RunCase("a break")
                    .with_args(noboot ? std::vector<std::string>{"DOS", "/DELAY=0", "/NOBOOT"}
                                      : std::vector<std::string>{"DOS", "/DELAY=0"})
                    .with_files({{"AUTOEXEC.BAT", OLD_AUTOEXEC},
                                 {"CONFIG.SYS", OLD_CONFIG},
                                 {"ZELKA/DOS.BAT", BAT},
                                 {"ZELKA/DOS.SYS", SYS}})
                    .with_status(99)
                    .with_output(panel(noboot ? "NoBoot" : "Warm", "DOS", "C:\\ZELKA"));
    if (point == BreakPoint::BeforeTheCopies) {
        for (const PcFile& f : m.drive_for(c)) {
            if (f.path == "AUTOEXEC.BAT" || f.path == "CONFIG.SYS") c.after.push_back(f);
        }
        c.output = crlf(c.output);
        return c;
    }
    c.output += copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
                copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size()));
    if (point == BreakPoint::DuringTheWait) {
        c.args.erase(c.args.begin() + 1);  // the default five seconds
        c.output += delay_line(5);
    }
    c.output = crlf(c.output);
    c.after = {{"AUTOEXEC.BAT", BAT}, {"CONFIG.SYS", SYS}};
    return c;
}

struct BreakRun {
    const Machine* machine;
    BreakWay way;
};

void PrintTo(const BreakRun& b, std::ostream* os) { *os << b.machine->name() << ": " << b.way.name; }

class Break : public ::testing::TestWithParam<BreakRun> {};

TEST_P(Break, EndsTheRunWith99AtItsPoint) {
    const Machine& m = *GetParam().machine;
    const BreakWay& way = GetParam().way;
    const std::string missing = m.missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const RunCase c = scene(m, way.point);
    const Outcome o = m.run_break(way, c);
    check_outcome(c, o, m.restart());
    // The break ends the wait at once, not after its five seconds: on the
    // host's clock (the machines that measure it run on it), with a second
    // for a host busy with other work to end the process.
    if (way.point == BreakPoint::DuringTheWait && o.break_to_end_s >= 0) EXPECT_LT(o.break_to_end_s, 1.0);
}

std::vector<BreakRun> every_break() {
    std::vector<BreakRun> all;
    for (const Machine* m : machines()) {
        for (const BreakWay& way : m->breaks()) all.push_back({m, way});
    }
    return all;
}

std::string break_name(const ::testing::TestParamInfo<BreakRun>& info) {
    return info.param.machine->name() + "_" + info.param.way.name;
}

INSTANTIATE_TEST_SUITE_P(AtABreak, Break, ::testing::ValuesIn(every_break()), break_name);

}  // namespace
