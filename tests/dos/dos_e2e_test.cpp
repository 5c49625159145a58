// Whole runs of ZELKA.COM inside DOSBox: the shared cases of tests/e2e with
// the same expected bytes as the Linux build, and what only DOS can show.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "cases.h"
#include "dosbox_harness.h"

// Failure messages name the case instead of an address.
void PrintTo(const RunCase* c, std::ostream* os) { *os << '"' << c->label << '"'; }

namespace {

const int NO_RESTART = -1;
const int FLAG_SENTINEL = 0x5A5A;  // what RUNCAP stores in the reset-flag word first
const char REBOOT_NOTICE[] = "Reboot requested";
const size_t PARALLEL_BATCHES = 4;

DosRun run_of(const RunCase& c) {
    DosRun r;
    r.tail = command_tail(c.args);
    if (c.bootdir != nullptr) r.environment.push_back(std::string("BOOTDIR=") + c.bootdir);
    r.input = c.input;
    r.cwd = c.cwd;
    r.files = c.files;
    return r;
}

std::string test_name(const std::string& label, size_t index) {
    std::string n;
    for (char ch : label) n += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n + "_" + std::to_string(index);
}

// Where a shared case ran: its batch and its place in it.
struct Placed {
    const RunCase* c;
    std::shared_ptr<DosBoxBatch> batch;
    size_t index;
};

bool restarts(const RunCase& c) { return c.reset_flag != NO_RESTART; }

// Where the shared cases run: drive C: as a host folder, or as a FAT image.
enum class Drive { Folder, Floppy, HardDisk };
const char* image_kind(Drive d) { return d == Drive::Floppy ? "floppy" : d == Drive::HardDisk ? "hdd" : ""; }

// A case that reaches the copies: its output names the destination.
bool copies(const RunCase& c) { return c.output.find("C:\\AUTOEXEC.BAT") != std::string::npos; }

// The cases one suite runs: on the folder every case, ending or restarting;
// on an image the ones that end by themselves and copy, which is where the
// drive makes a difference.
bool picked_for(const RunCase& c, bool restart_cases, Drive d) {
    if (restarts(c) != restart_cases || !holds_on(c, "MS-DOS")) return false;  // DOSBox's DOS says MS-DOS
    return d == Drive::Folder || (!restart_cases && copies(c));
}

// Every shared case of one kind, run once for the whole test program: the
// cases that end by themselves spread over a few DOSBox starts, each restart
// in a DOSBox of its own (a restart ends DOSBox).
std::vector<Placed> run_shared(bool restart_cases, Drive drive) {
    std::vector<const RunCase*> picked;
    for (const RunCase& c : run_cases()) {
        if (picked_for(c, restart_cases, drive)) picked.push_back(&c);
    }
    size_t batches = restart_cases ? picked.size() : std::min(PARALLEL_BATCHES, picked.size());
    std::vector<std::vector<DosRun>> runs(batches);
    std::vector<std::pair<size_t, size_t>> where;
    for (size_t i = 0; i < picked.size(); ++i) {
        where.push_back({i % batches, runs[i % batches].size()});
        DosRun r = run_of(*picked[i]);
        r.c_image = image_kind(drive);
        runs[i % batches].push_back(r);
    }
    std::vector<std::shared_ptr<DosBoxBatch>> made;
    std::vector<DosBoxBatch*> raw;
    for (auto& r : runs) {
        made.push_back(std::make_shared<DosBoxBatch>(std::move(r)));
        raw.push_back(made.back().get());
    }
    DosBoxBatch::run_together(raw);
    std::vector<Placed> placed;
    for (size_t i = 0; i < picked.size(); ++i)
        placed.push_back({picked[i], made[where[i].first], where[i].second});
    return placed;
}

const std::vector<Placed>& shared_runs(bool restart_cases, Drive drive) {
    static std::map<std::pair<bool, Drive>, std::vector<Placed>> done;
    auto key = std::make_pair(restart_cases, drive);
    auto found = done.find(key);
    if (found == done.end()) found = done.emplace(key, run_shared(restart_cases, drive)).first;
    return found->second;
}

const Placed& placed_case(const RunCase& c, Drive drive) {
    for (const Placed& p : shared_runs(restarts(c), drive)) {
        if (p.c == &c) return p;
    }
    throw std::logic_error("case not run: " + c.label);
}

void expect_files(const RunCase& c, const DosBoxBatch& b, size_t i) {
    for (const PcFile& f : c.after) {
        ASSERT_TRUE(b.exists(i, f.path)) << f.path << " is missing";
        EXPECT_EQ(f.bytes.size(), b.read(i, f.path).size()) << f.path;
        EXPECT_TRUE(b.read(i, f.path) == f.bytes) << f.path << " differs";
    }
    for (const std::string& p : c.absent) EXPECT_FALSE(b.exists(i, p)) << p << " should not exist";
}

// ---- The shared cases --------------------------------------------------

void check_shared(const RunCase& c, Drive drive) {
    const Placed& p = placed_case(c, drive);
    const DosBoxBatch& b = *p.batch;
    ASSERT_EQ("", b.problem()) << b.log();
    const DosOutcome& o = b.outcome(p.index);
    EXPECT_EQ(c.output, o.output);
    if (restarts(c)) {
        EXPECT_FALSE(o.finished) << "the program ended by itself with status " << o.status;
        EXPECT_NE(std::string::npos, b.log().find(REBOOT_NOTICE)) << b.log();
        EXPECT_EQ(c.reset_flag, o.flag_at_last_write) << "reset-flag word when the notice was written";
    } else {
        ASSERT_TRUE(o.finished) << "no exit code recorded; DOSBox said:\n" << b.log();
        EXPECT_EQ(c.status, o.status);
        EXPECT_EQ(0, o.termination);
        EXPECT_EQ(FLAG_SENTINEL, o.flag_after) << "the reset-flag word changed";
        EXPECT_EQ(std::string::npos, b.log().find(REBOOT_NOTICE));
    }
    expect_files(c, b, p.index);
}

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
        if (picked_for(c, restart_cases, drive)) v.push_back(&c);
    }
    return v;
}

std::string shared_name(const ::testing::TestParamInfo<const RunCase*>& info) {
    return test_name(info.param->label, info.index);
}

INSTANTIATE_TEST_SUITE_P(Ending, SharedCase, ::testing::ValuesIn(cases_where(false)), shared_name);
INSTANTIATE_TEST_SUITE_P(Restarting, SharedCase, ::testing::ValuesIn(cases_where(true)), shared_name);
INSTANTIATE_TEST_SUITE_P(Floppy, FloppyCase, ::testing::ValuesIn(cases_where(false, Drive::Floppy)), shared_name);
INSTANTIATE_TEST_SUITE_P(HardDisk, HardDiskCase, ::testing::ValuesIn(cases_where(false, Drive::HardDisk)),
                         shared_name);

}  // namespace
