// The wait keeps its time whatever a resident program does to the timer or
// the clocks before or during it: never before its time, and after it
// within a BIOS tick and the wait's own margin. Each row runs ZELKA.COM
// under one of RUNWITH.COM's residents (tests/guest/runwith.asm), or none,
// on every machine that runs them (Machine::runs_residents), timed by
// RUNWITH /TIME: the longest stretch between two DOS calls, in 1/1024 s of
// the CMOS clock's periodic interrupt. That clock is the test's own: no
// resident touches it (the /CMOS ones set the time, not the interrupt's
// rate), it runs apart from channel 0 and the BIOS ticks, and ZELKA only
// reads the CMOS seconds. The machines keep it on guest time a busy host
// cannot stretch (QEMU's -icount, Bochs's own, DOSBox's fixed cycles).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "machine.h"

namespace {

using namespace expect;

// How late the wait may end: a BIOS tick where the ticks end it, and the
// 1194 clocks it counts a millisecond (never short, 0.07 % long); the
// measure is off by at most 1 ms (whole 1/1024 s, and no periodic
// interrupt is lost: the wait keeps interrupts off for microseconds only,
// the hooks keep them on). A hook that holds the processor adds its hold.
double most_late_ms(int delay_ms, int hold_ms) {
    const double bios_tick_ms = 65536 * 1000.0 / 1193182;
    return bios_tick_ms + delay_ms * (1194 / 1193.182 - 1) + 1 + hold_ms;
}

// How long channel 0 stood still while the wait ran, as the resident that
// runs it at 1 kHz counts its interrupts (0 where not counted): Bochs's
// channel may, in a hold that reads no timer port, while the CMOS clock
// goes on. The wait's clocks all follow the channel (the BIOS ticks are its
// interrupts), and the CMOS seconds alone cannot be told from a CMOS clock
// run fast: that time comes on top. Both measures are whole units, 1 ms
// apart at most.
double channel_stood_still_ms(const Outcome& o) {
    return o.timer_ms < 0 ? 0 : std::max(0.0, o.wait_ms - o.timer_ms - 1);
}

struct ResidentRow {
    const char* name;     // for the test's name
    const char* options;  // RUNWITH's besides /TIME ("" for none)
    int delay_ms;         // the wait asked for, or ZELKA's own (default_delay)
    int hold_ms;          // how long the resident holds the processor at a time
    bool sets_cmos_time;  // the resident moves the CMOS clock's time
    // The machines where the wait in this tree still ends too early or too
    // late under it: the row runs on every other.
    bool (*fails_on)(const Machine&);
    bool default_delay = false;  // ZELKA given no /DELAY=: delay_ms is its own
};

// ZELKA's own wait without /DELAY=, as its panel says: "Boot Delay Time :
// 5 second(s)".
const int DEFAULT_DELAY_MS = 5000;

bool nowhere(const Machine&) { return false; }
// DOSBox-X's wasm build crashes ("null function or function signature
// mismatch") as the program ends under /MODE, in its close of the written
// output, boot after boot when the host is busy: the emulator's fault, not
// the wait's, which the row still times on DOSBox, QEMU and Bochs.
bool under_dosbox_x(const Machine& m) {
    return m.name().compare(0, 6, "DOSBox") == 0 && std::getenv("ZELKA_DOSBOXX_MODULES") != nullptr;
}

const ResidentRow ROWS[] = {
    // No resident: the wait ZELKA takes when given none.
    {"default_wait", "", DEFAULT_DELAY_MS, 0, false, nowhere, true},
    // Channel 0 at 1 kHz, the BIOS kept at 18.2 ticks a second.
    {"fast_timer", "/FAST", 5000, 0, false, nowhere},
    {"rate_switched_to_1_kHz", "/SWITCH", 3000, 0, false, nowhere},
    {"mode_2_switched_to_mode_3", "/MODE", 3000, 0, false, under_dosbox_x},
    // Every interrupt's BIOS handler may run between a wrap and its read.
    {"bios_clock_at_1_kHz", "/BIOS", 3000, 0, false, nowhere},
    // Each BIOS tick the hook holds the wait 10 ms, missing ten wraps: the
    // BIOS ticks make them up; it cannot end in a hold.
    {"hook_holds_past_ten_wraps", "/SLOW", 2500, 10, false, nowhere},
    {"hook_holds_past_ten_wraps", "/SLOW", 3000, 10, false, nowhere},
    // Channel 0's reload switched between 65536 and 33000 (a count that
    // drops behind an unchanged status), the BIOS kept at 18.2 ticks a
    // second: at every interrupt, once a second, and in mode 3.
    {"reloads_switched_at_each_interrupt", "/RELOADS=0,2", 5000, 0, false, nowhere},
    {"reloads_switched_at_each_interrupt", "/RELOADS=0,2", 10000, 0, false, nowhere},
    {"reloads_switched_each_second", "/RELOADS=18,2", 5000, 0, false, nowhere},
    {"reloads_switched_each_second", "/RELOADS=18,2", 10000, 0, false, nowhere},
    {"reloads_switched_in_mode_3", "/RELOADS=0,3", 5000, 0, false, nowhere},
    {"reloads_switched_in_mode_3", "/RELOADS=0,3", 10000, 0, false, nowhere},
    // The CMOS seconds set back or run fast: changes that are no seconds.
    {"cmos_seconds_back_at_each_tick", "/CMOS=1,-1", 5000, 0, true, nowhere},
    {"cmos_seconds_back_at_each_tick", "/CMOS=1,-1", 10000, 0, true, nowhere},
    {"cmos_seconds_back_2_each_second", "/CMOS=18,-2", 5000, 0, true, nowhere},
    {"cmos_seconds_back_each_10_s", "/CMOS=182,-1", 10000, 0, true, nowhere},
    {"cmos_clock_3_times_as_fast", "/CMOS=9,1", 5000, 0, true, nowhere},
    {"cmos_clock_3_times_as_fast", "/CMOS=9,1", 10000, 0, true, nowhere},
    // The CMOS seconds and the BIOS ticks stopped: channel 0 alone ends it.
    {"cmos_clock_and_bios_ticks_stopped", "/FREEZE", 5000, 0, true, nowhere},
};
const size_t ROW_COUNT = sizeof ROWS / sizeof ROWS[0];

std::string delay_argument(const ResidentRow& row) { return "/DELAY=" + std::to_string(row.delay_ms); }

// The row as a label: RUNWITH's options and ZELKA's wait.
std::string row_label(const ResidentRow& row) {
    return std::string(*row.options ? row.options : "/TIME alone") + " " +
           (row.default_delay ? "no /DELAY=" : delay_argument(row));
}

// The pair over startup files the machine can start the run with (a booted
// DOS's AUTOEXEC.BAT hands over to the run).
RunCase resident_case(const Machine& m, const ResidentRow& row) {
    const std::string bat = "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS\r\n", sys = "FILES=30\r\nBUFFERS=30\r\n";
    std::vector<std::string> args = {"DOS", "/NOBOOT"};
    if (!row.default_delay) args.push_back(delay_argument(row));
    return RunCase(row_label(row))
        .with_args(args)
        .with_files({{"ZELKA/DOS.BAT", bat},
                     {"ZELKA/DOS.SYS", sys},
                     {"AUTOEXEC.BAT", m.old_startup_file("AUTOEXEC.BAT", 0)},
                     {"CONFIG.SYS", m.old_startup_file("CONFIG.SYS", 0)}})
        .with_output(crlf(panel("NoBoot", "DOS", "C:\\ZELKA") +
                          copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(bat.size())) +
                          copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(sys.size())) +
                          delay_line(row.delay_ms / 1000)))
        .with_after({{"AUTOEXEC.BAT", bat}, {"CONFIG.SYS", sys}});
}

bool runs_row(const Machine& m, const ResidentRow& row) {
    return !row.fails_on(m) && m.runs_residents() && (m.sets_cmos_time() || !row.sets_cmos_time);
}

struct ResidentRun {
    const Machine* machine;
    size_t row;
};

void PrintTo(const ResidentRun& r, std::ostream* os) {
    *os << r.machine->name() << ": " << row_label(ROWS[r.row]);
}

std::string row_name(const Machine& m, size_t row) {
    return m.name() + "_" + ROWS[row].name + "_" + std::to_string(ROWS[row].delay_ms);
}

class Resident : public ::testing::TestWithParam<ResidentRun> {};

// The rows a machine runs, each made once.
const std::map<size_t, RunCase>& resident_cases(const Machine& m) {
    static std::map<const Machine*, std::map<size_t, RunCase>> made;
    std::map<size_t, RunCase>& cases = made[&m];
    if (cases.empty()) {
        for (size_t i = 0; i < ROW_COUNT; ++i) {
            if (runs_row(m, ROWS[i])) cases.emplace(i, resident_case(m, ROWS[i]));
        }
    }
    return cases;
}

// The rows of a machine that this run selects, in one batch when the first
// is checked (each resident a boot or a DOSBox of its own, all at once).
const Outcome& resident_outcome(const Machine& m, const RunCase& c) {
    static Batches batches([](const Machine& on, const std::vector<const RunCase*>& batch) {
        std::vector<std::string> options;
        for (const RunCase* one : batch) {
            for (const auto& row : resident_cases(on)) {
                if (one == &row.second) options.push_back(ROWS[row.first].options);
            }
        }
        return on.run_with_resident(batch, options);
    });
    return batches.of(m, c, [&m] {
        const std::set<std::string> selected = selected_tests();
        std::vector<const RunCase*> all;
        for (const auto& row : resident_cases(m)) {
            if (selected.count("UnderAResident/Resident.TheWaitKeepsItsTime/" + row_name(m, row.first)))
                all.push_back(&row.second);
        }
        return all;
    });
}

TEST_P(Resident, TheWaitKeepsItsTime) {
    const Machine& m = *GetParam().machine;
    const std::string missing = m.missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const ResidentRow& row = ROWS[GetParam().row];
    const RunCase& c = resident_cases(m).at(GetParam().row);
    const Outcome& o = resident_outcome(m, c);
    check_outcome(c, o, m.restart());
    ASSERT_GE(o.wait_ms, 0) << "RUNWITH /TIME wrote no count";
    EXPECT_GE(o.wait_ms, row.delay_ms) << "ended early";
    const double still_ms = row.hold_ms > 0 ? channel_stood_still_ms(o) : 0;
    if (row.hold_ms > 0 && o.timer_ms >= 0) EXPECT_GE(o.timer_ms, row.delay_ms) << "ended early by channel 0's time";
    EXPECT_LE(o.wait_ms, row.delay_ms + most_late_ms(row.delay_ms, row.hold_ms) + still_ms) << "ended late";
    std::printf("%s %s: %.1f ms", m.name().c_str(), row_label(row).c_str(), o.wait_ms);
    if (still_ms > 0) std::printf(" (channel 0 still %.1f ms)", still_ms);
    std::printf("\n");
}

std::vector<ResidentRun> every_run() {
    std::vector<ResidentRun> all;
    for (const Machine* m : machines()) {
        for (size_t i = 0; i < ROW_COUNT; ++i) {
            if (runs_row(*m, ROWS[i])) all.push_back({m, i});
        }
    }
    return all;
}

std::string run_name(const ::testing::TestParamInfo<ResidentRun>& info) {
    return row_name(*info.param.machine, info.param.row);
}

INSTANTIATE_TEST_SUITE_P(UnderAResident, Resident, ::testing::ValuesIn(every_run()), run_name);
// The Linux build's test program: no machine runs a resident.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Resident);

}  // namespace
