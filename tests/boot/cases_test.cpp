// The shared end-to-end cases on a booted DOS: the same expected bytes as the
// Linux build and DOSBox, with a real DOS kernel and its shell.
//
// No DOS's shell before 7 can send standard error into a file (nor can
// FreeDOS's), so BOOTCAP.COM runs each case with both output handles in one
// file. The cases that end by themselves share one boot, where BOOTCAP lays out each case's drive C:,
// runs it, and copies what it left into C:\BOOT\A<n>; a case that restarts
// the PC boots alone and ends at the restart.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "boot_harness.h"
#include "boot_tools.h"
#include "cases.h"
#include "dos_source.h"

void PrintTo(const RunCase* c, std::ostream* os) { *os << '"' << c->label << '"'; }

namespace {

const int NO_RESTART = -1;
const int FLAG_SENTINEL = 0x5A5A;  // what RUNCAP stores in the reset-flag word first
// A case costs about 0.8 s of emulation: the cases that end by themselves
// are shared out over this many boots, run at once.
const size_t ENDING_BOOTS = 4;

bool restarts(const RunCase& c) { return c.reset_flag != NO_RESTART; }

std::string dos_path(std::string path) {
    for (char& c : path) c = c == '/' ? '\\' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return path;
}

// Case n's files under C:\BOOT: its drive in R<n>\, its command tail,
// environment, input and directory in R<n>.TL, .ENV, .IN, .DIR.
void put_case(BootDisk& disk, const RunCase& c, size_t n) {
    const std::string base = "BOOT/R" + std::to_string(n);
    disk.put_dir(base);
    for (const PcFile& f : c.files) disk.put_bytes(base + "/" + f.path, f.bytes);
    if (!c.cwd.empty()) disk.put_dir(base + "/" + c.cwd);
    disk.put_bytes(base + ".TL", command_tail(c.args));
    disk.put_bytes(base + ".ENV", c.bootdir ? std::string("BOOTDIR=") + c.bootdir + '\0' : "");
    disk.put_bytes(base + ".IN", c.input);
    disk.put_bytes(base + ".DIR", "C:\\" + dos_path(c.cwd));
}

// A disk, its boot and where each of its cases ran.
struct CaseBoot {
    std::unique_ptr<BootDisk> disk = std::make_unique<BootDisk>();
    std::vector<const RunCase*> cases;
    BootOptions options;
    BootOutcome outcome;
    std::string problem;
};

void lay_out(CaseBoot& b) {
    BootDisk& disk = *b.disk;
    put_boot_tools(disk, "BOOT");
    for (size_t n = 0; n < b.cases.size(); ++n) put_case(disk, *b.cases[n], n);
    // What no case touches: the DOS's own files and the tools.
    std::string keep;
    for (const std::string& name : dos_root_names()) keep += " " + name;
    const std::string line = "C:\\BOOT\\BOOTCAP C:\\BOOT\\ZELKA.COM C:\\BOOT 0 " +
                             std::to_string(b.cases.size()) + keep + " BOOT";
    if (line.size() > 126) {
        b.problem = "C:\\ holds too many names of its own for BOOTCAP's command line: " + line;
        return;
    }
    const std::string batch = "@ECHO OFF\n" + line + "\nC:\\BOOT\\POWEROFF\n";
    disk.put_text("BOOT/CASES.BAT", batch);
    // The cases overwrite C:\AUTOEXEC.BAT: the shell goes on in CASES.BAT.
    disk.put_text("AUTOEXEC.BAT", "@C:\\BOOT\\CASES.BAT\n");
    disk.put_text("CONFIG.SYS", "FILES=20\nBUFFERS=40\n");
    b.problem = disk.build();
}

struct Runs {
    std::vector<std::unique_ptr<CaseBoot>> boots;
    // Case -> its boot and index there.
    std::vector<std::pair<const RunCase*, std::pair<CaseBoot*, size_t>>> placed;
};

// Every shared case of one kind on one emulator, run once per test program.
const Runs& runs(Emulator e, bool restart_cases) {
    static std::map<std::pair<int, bool>, Runs> all;
    auto key = std::make_pair(static_cast<int>(e), restart_cases);
    auto found = all.find(key);
    if (found != all.end()) return found->second;
    Runs& r = all[key];
    if (restart_cases) {
        for (const RunCase& c : run_cases()) {
            if (!restarts(c) || !holds_on(c, "")) continue;
            r.boots.push_back(std::make_unique<CaseBoot>());
            r.boots.back()->cases.push_back(&c);
            r.boots.back()->options.end_at_restart = true;
        }
    } else {
        for (size_t i = 0; i < ENDING_BOOTS; ++i) r.boots.push_back(std::make_unique<CaseBoot>());
        size_t i = 0;
        for (const RunCase& c : run_cases()) {
            if (!restarts(c) && holds_on(c, "")) r.boots[i++ % ENDING_BOOTS]->cases.push_back(&c);
        }
    }
    std::vector<BootJob> jobs;
    for (auto& b : r.boots) {
        lay_out(*b);
        jobs.push_back({e, b->disk.get(), b->options, {}});
    }
    boot_together(jobs);
    for (size_t i = 0; i < r.boots.size(); ++i) {
        CaseBoot& b = *r.boots[i];
        b.outcome = jobs[i].outcome;
        if (b.problem.empty()) b.problem = b.outcome.problem;
        if (b.problem.empty()) b.problem = b.disk->extract();
        for (size_t n = 0; n < b.cases.size(); ++n) r.placed.push_back({b.cases[n], {&b, n}});
    }
    return r;
}

std::vector<const RunCase*> cases_where(bool restart_cases) {
    std::vector<const RunCase*> v;
    // The disk's DOS is FreeDOS or the user's own: only cases for any DOS.
    for (const RunCase& c : run_cases()) {
        if (restarts(c) == restart_cases && holds_on(c, "")) v.push_back(&c);
    }
    return v;
}

void check_case(Emulator e, const RunCase& c) {
    std::string missing = emulator_missing(e);
    if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    const Runs& r = runs(e, restarts(c));
    const CaseBoot* b = nullptr;
    size_t n = 0;
    for (const auto& p : r.placed) {
        if (p.first == &c) {
            b = p.second.first;
            n = p.second.second;
        }
    }
    ASSERT_NE(nullptr, b);
    ASSERT_EQ("", b->problem) << b->outcome.log;
    const BootDisk& disk = *b->disk;
    // The cases' drives come and go around the DOS's own files.
    for (const std::string& name : dos_root_names()) EXPECT_TRUE(disk.exists(name)) << "C:\\" << name << " is gone";
    const std::string base = "BOOT/R" + std::to_string(n);
    EXPECT_EQ(c.output, disk.read(base + ".OUT"));
    if (restarts(c)) {
        EXPECT_EQ(std::vector<int>{c.reset_flag}, b->outcome.reset_flags) << "the reset-flag word at the restart";
        EXPECT_FALSE(disk.exists(base + ".RC")) << "the program ended by itself";
        for (const PcFile& f : c.after) EXPECT_TRUE(disk.read(f.path) == f.bytes) << f.path << " differs";
        return;
    }
    std::istringstream rc(disk.read(base + ".RC"));
    int status = -1, termination = -1, flag_before = -1, flag_after = -1;
    ASSERT_TRUE(rc >> status >> termination >> flag_before >> flag_after) << "no exit code recorded";
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(0, termination);
    EXPECT_EQ(FLAG_SENTINEL, flag_after) << "the reset-flag word changed";
    EXPECT_TRUE(b->outcome.reset_flags.empty()) << "the PC restarted";
    const std::string after = "BOOT/A" + std::to_string(n) + "/";
    for (const PcFile& f : c.after) {
        ASSERT_TRUE(disk.exists(after + f.path)) << f.path << " is missing";
        EXPECT_EQ(f.bytes.size(), disk.read(after + f.path).size()) << f.path;
        EXPECT_TRUE(disk.read(after + f.path) == f.bytes) << f.path << " differs";
    }
    for (const std::string& p : c.absent) EXPECT_FALSE(disk.exists(after + p)) << p << " should not exist";
}

class FreeDosCase : public ::testing::TestWithParam<const RunCase*> {};

TEST_P(FreeDosCase, OnQemu) { check_case(Emulator::Qemu, *GetParam()); }
TEST_P(FreeDosCase, OnBochs) { check_case(Emulator::Bochs, *GetParam()); }

std::string case_name(const ::testing::TestParamInfo<const RunCase*>& info) {
    std::string n;
    for (char ch : info.param->label) n += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Ending, FreeDosCase, ::testing::ValuesIn(cases_where(false)), case_name);
INSTANTIATE_TEST_SUITE_P(Restarting, FreeDosCase, ::testing::ValuesIn(cases_where(true)), case_name);

}  // namespace
