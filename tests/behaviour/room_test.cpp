// A pair file without room on C: fails its copy before anything is written:
// the old startup file stays whole (or, where there was none, no part of
// the new one is left). The room is the drive's free clusters and those of
// the file the copy replaces, in whole clusters, asked for one file at a
// time in the order of the copies. One table, on every machine that can
// stage a drive C: with a given free room (Machine::room_cluster), in its
// own clusters: 4 free as the program starts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "machine.h"

namespace {

using namespace expect;

const long FREE_CLUSTERS = 4;
const std::string OLD_CONFIG = "FILES=20\r\nBUFFERS=20\r\n";
const std::string SYS = "FILES=30\r\nBUFFERS=30\r\n";
const long NONE = -1;   // no such file before the run
const long SMALL = 0;   // OLD_CONFIG or SYS: a cluster
const std::string AUTOEXEC = "C:\\AUTOEXEC.BAT";
const std::string CONFIG = "C:\\CONFIG.SYS";

enum class Fits { Both, AutoexecOnly, Neither };

struct RoomRow {
    const char* label;
    long old_bat, new_bat;  // clusters of C:\AUTOEXEC.BAT and of the pair's BIG.BAT
    long extra_bytes;       // in BIG.BAT beyond those
    long old_sys, new_sys;  // clusters of C:\CONFIG.SYS and of BIG.SYS
    Fits fits;
    // It counts on the old file's clusters coming free (a FAT driver that
    // keeps them fails the copy anyway, for another reason).
    bool needs_old_clusters;
};

const RoomRow ROWS[] = {
    {"too big", 2, 10, 0, SMALL, SMALL, Fits::Neither, false},
    {"fits only in the old file's clusters", 6, 10, 0, SMALL, SMALL, Fits::Both, true},
    {"one byte over the old file's clusters", 6, 10, 1, SMALL, SMALL, Fits::Neither, true},
    {"one byte over the free clusters, no old file", NONE, 4, 1, SMALL, SMALL, Fits::Neither, false},
    {"an exact fit without an old file", NONE, 4, 0, SMALL, SMALL, Fits::Both, true},
    {"an exact fit, then no room for CONFIG.SYS", NONE, 4, 0, NONE, SMALL, Fits::AutoexecOnly, false},
    {"a pair that fits as AUTOEXEC.BAT but not as CONFIG.SYS", 2, 2, 0, 1, 10, Fits::AutoexecOnly, false},
};
const size_t ROW_COUNT = sizeof ROWS / sizeof ROWS[0];

// The run of a row on a machine with clusters of `cluster` bytes.
RunCase room_case(const Machine& m, const RoomRow& row) {
    const long cluster = m.room_cluster();
    const std::string bat = sample_bytes(static_cast<size_t>(row.new_bat * cluster + row.extra_bytes), 5);
    const std::string sys = row.new_sys == SMALL ? SYS : sample_bytes(static_cast<size_t>(row.new_sys * cluster), 6);
    std::string old_bat, old_sys;
    RunCase c = RunCase(row.label)
                    .with_args({"BIG", "/NOBOOT", "/DELAY=0"})
                    .with_files({{"ZELKA/BIG.BAT", bat}, {"ZELKA/BIG.SYS", sys}});
    if (row.old_bat != NONE) {
        old_bat = m.old_startup_file("AUTOEXEC.BAT", static_cast<size_t>(row.old_bat * cluster));
        c.files.push_back({"AUTOEXEC.BAT", old_bat});
    }
    if (row.old_sys != NONE) {
        old_sys = row.old_sys == SMALL ? OLD_CONFIG
                                       : m.old_startup_file("CONFIG.SYS", static_cast<size_t>(row.old_sys * cluster));
        c.files.push_back({"CONFIG.SYS", old_sys});
    }
    // Where a file stays as it was: its old bytes, or no file.
    auto kept = [&c](const char* path, long old, const std::string& bytes) {
        if (old == NONE) {
            c.absent.push_back(path);
        } else {
            c.after.push_back({path, bytes});
        }
    };
    c.output = panel("NoBoot", "BIG", "C:\\ZELKA");
    const std::string bat_ok = copy_ok("C:\\ZELKA\\BIG.BAT", AUTOEXEC, static_cast<long>(bat.size()));
    switch (row.fits) {
    case Fits::Both:
        c.output += bat_ok + copy_ok("C:\\ZELKA\\BIG.SYS", CONFIG, static_cast<long>(sys.size())) + delay_line(0);
        c.after = {{"AUTOEXEC.BAT", bat}, {"CONFIG.SYS", sys}};
        break;
    case Fits::AutoexecOnly:
        c.status = 99;
        c.output += bat_ok + copy_fail("C:\\ZELKA\\BIG.SYS", CONFIG, "CONFIG.SYS", -1);
        c.after = {{"AUTOEXEC.BAT", bat}};
        kept("CONFIG.SYS", row.old_sys, old_sys);
        break;
    case Fits::Neither:
        c.status = 99;
        c.output += copy_fail("C:\\ZELKA\\BIG.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1);
        kept("AUTOEXEC.BAT", row.old_bat, old_bat);
        kept("CONFIG.SYS", row.old_sys, old_sys);
        break;
    }
    c.output = crlf(c.output);
    return c;
}

bool runs_row(const Machine& m, const RoomRow& row) {
    return m.room_cluster() > 0 && (m.frees_old_clusters() || !row.needs_old_clusters);
}

struct RoomRun {
    const Machine* machine;
    size_t row;
};

void PrintTo(const RoomRun& r, std::ostream* os) { *os << r.machine->name() << ": " << ROWS[r.row].label; }

// The rows a machine runs, each made once.
const std::map<size_t, RunCase>& room_cases(const Machine& m) {
    static std::map<const Machine*, std::map<size_t, RunCase>> made;
    std::map<size_t, RunCase>& cases = made[&m];
    if (cases.empty()) {
        for (size_t i = 0; i < ROW_COUNT; ++i) {
            if (runs_row(m, ROWS[i])) cases.emplace(i, room_case(m, ROWS[i]));
        }
    }
    return cases;
}

// Every row of a machine run in one batch when the first is checked.
const Outcome& room_outcome(const Machine& m, const RunCase& c) {
    static Batches batches([](const Machine& on, const std::vector<const RunCase*>& batch) {
        return on.run_in_room(batch, FREE_CLUSTERS);
    });
    return batches.of(m, c, [&m] {
        std::vector<const RunCase*> all;
        for (const auto& row : room_cases(m)) all.push_back(&row.second);
        return all;
    });
}

class Room : public ::testing::TestWithParam<RoomRun> {};

TEST_P(Room, ACopyWithoutRoomLeavesTheOldFileWhole) {
    const Machine& m = *GetParam().machine;
    std::string missing = m.missing();
    if (missing.empty()) missing = m.room_missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const RunCase& c = room_cases(m).at(GetParam().row);
    check_outcome(c, room_outcome(m, c), m.restart());
}

std::vector<RoomRun> every_room() {
    std::vector<RoomRun> all;
    for (const Machine* m : machines()) {
        for (size_t i = 0; i < ROW_COUNT; ++i) {
            if (runs_row(*m, ROWS[i])) all.push_back({m, i});
        }
    }
    return all;
}

std::string room_name(const ::testing::TestParamInfo<RoomRun>& info) {
    return info.param.machine->name() + "_" + test_label(ROWS[info.param.row].label);
}

INSTANTIATE_TEST_SUITE_P(OnASmallDrive, Room, ::testing::ValuesIn(every_room()), room_name);
// A test program whose machines stage no room (the Linux build's, when
// built without them) has no row to run.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Room);

}  // namespace
