// What only the DOS build shows: the start-up's command tail and environment,
// the console, wait, memory, drive and file services one by one (through
// PLATCHK.COM), the start on an old processor, and the image itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "cases.h"
#include "dosbox_harness.h"
#include "machine.h"
#include "test_files.h"

namespace {

const std::string DOS_BAT = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string DOS_SYS = "FILES=30\r\n";
const std::string OTHER_BAT = "@ECHO OFF\r\nREM other\r\n";
const std::string OTHER_SYS = "FILES=40\r\n";
const std::string OLD_AUTOEXEC = "REM before\r\n";
const std::string OLD_CONFIG = "FILES=20\r\n";

std::vector<PcFile> pc_with_pairs() {
    return {{"ZELKA/DOS.BAT", DOS_BAT},  {"ZELKA/DOS.SYS", DOS_SYS},   {"PAIRS/DOS.BAT", OTHER_BAT},
            {"PAIRS/DOS.SYS", OTHER_SYS}, {"WORK/DOS.BAT", OTHER_BAT}, {"WORK/DOS.SYS", OTHER_SYS},
            {"AUTOEXEC.BAT", OLD_AUTOEXEC}, {"CONFIG.SYS", OLD_CONFIG}};
}

// The pair with one file's bytes replaced.
std::vector<PcFile> with_file(std::vector<PcFile> files, const std::string& path, const std::string& bytes) {
    for (PcFile& f : files) {
        if (f.path == path) f.bytes = bytes;
    }
    return files;
}

std::string installed(const std::string& dir, const std::string& name = "DOS", long delay_seconds = 0) {
    const bool zelka = dir == "C:\\ZELKA";
    const size_t bat = zelka ? DOS_BAT.size() : OTHER_BAT.size();
    const size_t sys = zelka ? DOS_SYS.size() : OTHER_SYS.size();
    return expect::crlf(expect::panel("NoBoot", name, dir) +
                        expect::copy_ok(dir + "\\" + name + ".BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(bat)) +
                        expect::copy_ok(dir + "\\" + name + ".SYS", "C:\\CONFIG.SYS", static_cast<long>(sys)) +
                        expect::delay_line(delay_seconds));
}

struct DosCase {
    const char* label;
    std::string program;
    std::string tail;
    std::vector<std::string> environment;
    std::string cwd;
    std::vector<PcFile> files;
    int status;
    std::string output;
    std::vector<PcFile> after;
    std::string input_from = "";  // standard input from this DOS file or device
    std::string c_image = "";     // C: as a FAT image: "floppy" or "hdd"
    std::vector<std::string> c_attributes = {};  // mattrib settings on the image before the run
    std::vector<PcFile> attributes_after = {};   // path and mattrib's letters afterwards
};

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

std::vector<DosCase> make_cases() {
    const auto pc = pc_with_pairs();
    const std::vector<PcFile> from_zelka = {{"AUTOEXEC.BAT", DOS_BAT}, {"CONFIG.SYS", DOS_SYS}};
    const std::vector<PcFile> from_other = {{"AUTOEXEC.BAT", OTHER_BAT}, {"CONFIG.SYS", OTHER_SYS}};
    const std::vector<PcFile> unchanged = {{"AUTOEXEC.BAT", OLD_AUTOEXEC}, {"CONFIG.SYS", OLD_CONFIG}};
    std::vector<DosCase> c;

    // The command tail, exactly as DOS hands it over (no shell in between).
    c.push_back({"tabs separate words", "ZELKA.COM", "\tDOS\t/NOBOOT\t/DELAY=0", {}, "", pc, 0,
                 installed("C:\\ZELKA"), from_zelka});
    c.push_back({"blanks around and between words", "ZELKA.COM", "   DOS   /NOBOOT  /DELAY=0   ", {}, "", pc, 0,
                 installed("C:\\ZELKA"), from_zelka});
    c.push_back({"quotes are dropped", "ZELKA.COM", " \"DOS\" \"/NOBOOT\" /DELAY=\"0\"", {}, "", pc, 0,
                 installed("C:\\ZELKA"), from_zelka});
    c.push_back({"quotes inside a word", "ZELKA.COM", " D\"O\"S /NOBOOT /DELAY=0", {}, "", pc, 0,
                 installed("C:\\ZELKA"), from_zelka});
    c.push_back({"quoted blank joins two words", "ZELKA.COM", " \"DOS /NOBOOT\"", {}, "", pc, 99,
                 expect::crlf(expect::name_error("DOS /NOBOOT")), unchanged});
    c.push_back({"an open quote runs to the end", "ZELKA.COM", " \"DOS /NOBOOT", {}, "", pc, 99,
                 expect::crlf(expect::name_error("DOS /NOBOOT")), unchanged});
    c.push_back({"empty quotes are an empty argument", "ZELKA.COM", " DOS /NOBOOT \"\"", {}, "", pc, 99,
                 expect::crlf(expect::help()), unchanged});
    c.push_back({"percent signs reach the program", "ZELKA.COM", " %DOS% /NOBOOT /DELAY=0", {}, "", pc, 99,
                 expect::crlf(expect::panel("NoBoot", "%DOS%", "C:\\ZELKA") +
                              expect::copy_fail("C:\\ZELKA\\%DOS%.BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1)),
                 unchanged});
    c.push_back({"an empty tail is no argument", "ZELKA.COM", "", {}, "", pc, 99, expect::crlf(expect::help()),
                 unchanged});

    // BOOTDIR through getenv: exact, case-sensitive name, first entry.
    c.push_back({"lower-case bootdir is another variable", "ZELKA.COM", " DOS /NOBOOT /DELAY=0",
                 {"bootdir=C:\\PAIRS"}, "", pc, 0, installed("C:\\ZELKA"), from_zelka});
    c.push_back({"the first BOOTDIR counts", "ZELKA.COM", " DOS /NOBOOT /DELAY=0",
                 {"PATH=Z:\\", "BOOTDIR=C:\\PAIRS", "BOOTDIR=C:\\ZELKA"}, "", pc, 0, installed("C:\\PAIRS"),
                 from_other});
    c.push_back({"longer and shorter names do not match", "ZELKA.COM", " DOS /NOBOOT /DELAY=0",
                 {"BOOTDIRS=C:\\PAIRS", "XBOOTDIR=C:\\PAIRS", "BOOTDI=C:\\PAIRS"}, "", pc, 0,
                 installed("C:\\ZELKA"), from_zelka});
    c.push_back({"an empty BOOTDIR is the current directory", "ZELKA.COM", " DOS /NOBOOT /DELAY=0",
                 {"BOOTDIR="}, "WORK", pc, 0, installed("C:\\WORK"), from_other});

    // DOS itself keeps ".." at the root in the root (the Linux build's drive
    // folder has nothing above it to offer, so there the copy fails).
    c.push_back({"..\\ at the root stays in the root", "ZELKA.COM", " ..\\OUT /BOOTDIR=C:\\ /NOBOOT /DELAY=0", {}, "",
                 {{"OUT.BAT", DOS_BAT}, {"OUT.SYS", DOS_SYS}}, 0,
                 expect::crlf(expect::panel("NoBoot", "..\\OUT", "C:\\") +
                              expect::copy_ok("C:\\..\\OUT.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(DOS_BAT.size())) +
                              expect::copy_ok("C:\\..\\OUT.SYS", "C:\\CONFIG.SYS", static_cast<long>(DOS_SYS.size())) +
                              expect::delay_line(0)),
                 {{"AUTOEXEC.BAT", DOS_BAT}, {"CONFIG.SYS", DOS_SYS}}});

    // Standard input from NUL holds no key: the restart is not confirmed.
    c.push_back({"/PROMPT with standard input from NUL", "ZELKA.COM", " DOS /NOBOOT /PROMPT /DELAY=0", {}, "", pc, 99,
                 expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                              expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(DOS_BAT.size())) +
                              expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(DOS_SYS.size())) +
                              expect::prompt()),
                 from_zelka, "NUL"});

    // An old processor: one line on standard error, status 99, nothing touched.
    c.push_back({"before an 80386", "OLDCPU.COM", " DOS /NOBOOT /DELAY=0", {}, "", pc, 99,
                 "This program needs an 80386 or later processor.\r\n", unchanged});

    // The backend's services one by one.
    c.push_back({"argv from the tail, argv[0] from the environment", "PLATCHK.COM",
                 " ARGS a  \"b c\"\td\"\"e \"\" \"  \" f\"g h\"i", {"PATH=Z:\\"}, "", {}, 0,
                 crlf_lines({"argc=8", "[Y:\\PLATCHK.COM]", "[ARGS]", "[a]", "[b c]", "[de]", "[]", "[  ]",
                             "[fg hi]", "end"}),
                 {}});
    c.push_back({"getenv", "PLATCHK.COM", " ENV NAME name EMPTY NAM \"\" A PATH MISSING",
                 {"PATH=Z:\\", "NAME=first", "name=lower", "NAME=second", "EMPTY=", "A=B=C"}, "", {}, 0,
                 crlf_lines({"NAME [first]", "name [lower]", "EMPTY []", "NAM null", " null", "A [B=C]",
                             "PATH [Z:\\]", "MISSING null"}),
                 {}});
    c.push_back({"getenv without an environment entry", "PLATCHK.COM", " ENV BOOTDIR X", {}, "", {}, 0,
                 crlf_lines({"BOOTDIR null", "X null"}), {}});
    c.push_back({"clrscr: blank cells in the cursor's colour without blink, cursor home", "PLATCHK.COM",
                 " SCREEN", {}, "", {}, 0, crlf_lines({"cells=2000 cell=4E20 different=0 cursor=0000"}), {}});
    c.push_back({"work memory", "PLATCHK.COM", " HEAP", {}, "", {}, 0,
                 crlf_lines({"first 1024: yes", "while lent, 1: none", "after freeing null, 1: none",
                             "after freeing, 1024: the same", "1025: none", "60000: none"}),
                 {}});
    c.push_back({"drives and current directories", "PLATCHK.COM", " DRIVES", {}, "WORK", {}, 0,
                 crlf_lines({"drive=2", "C: [WORK]", "C: in 4 bytes: failed", "Q: failed", "-1: failed"}), {}});
    c.push_back({"files", "PLATCHK.COM", " FILES", {}, "", {{"OLD.TXT", "0123456789"}, {"SUB/KEEP.TXT", "x"}}, 0,
                 crlf_lines({"open OLD.TXT for writing: yes", "write 3 bytes: yes", "close: yes",
                             "OLD.TXT size 3, directory entry 3", "create NEW.TXT: yes", "NEW.TXT size 0",
                             "OLD.TXT and its name: one file: yes", "and c:\\sub\\..\\old.txt: yes",
                             "and C:OLD.TXT: yes", "and sub/../OLD.TXT: yes",
                             "and OLDER.TXT: no", "and NEW.TXT: no", "and SUB: no",
                             "size 3, read 2, size 3, then read 3 [abc], then closed: yes",
                             "entry sizes of SUB, MISSING.TXT, NUL: -1 -1 -1", "write into a missing directory: no",
                             "write over a directory: no", "read a directory: no", "read a missing file: no",
                             "read NUL: no", "read C:\\SUB\\CON.BAT: no", "close an invalid handle: no"}),
                 {{"OLD.TXT", "abc"}, {"NEW.TXT", ""}, {"SUB/KEEP.TXT", "x"}}});

    // On every kind of drive a shorter pair leaves no old tail behind: the
    // FAT driver ignores a write of zero bytes, so only creating cuts there.
    std::string long_autoexec = "@ECHO OFF\r\n";
    while (long_autoexec.size() < 5600) long_autoexec += "REM a long start-up file of another configuration\r\n";
    long_autoexec.resize(5600);
    const std::string long_config = std::string(3000, 'F') + "\r\n";
    const std::vector<PcFile> long_pc = with_file(with_file(pc, "AUTOEXEC.BAT", long_autoexec), "CONFIG.SYS", long_config);
    for (const char* image : {"", "floppy", "hdd"}) {
        DosCase shorter = {"a 5600-byte AUTOEXEC.BAT replaced by a 24-byte one", "ZELKA.COM", " DOS /NOBOOT /DELAY=0",
                           {}, "", long_pc, 0, installed("C:\\ZELKA"), from_zelka};
        shorter.c_image = image;
        c.push_back(shorter);
    }
    for (const char* image : {"floppy", "hdd"}) {
        // The FAT driver keeps attributes: a hidden system AUTOEXEC.BAT
        // stays so. (A read-only one: tests/behaviour/read_only_test.cpp.)
        DosCase hidden = {"a hidden system AUTOEXEC.BAT", "ZELKA.COM", " DOS /NOBOOT /DELAY=0", {}, "", pc, 0,
                          installed("C:\\ZELKA"), from_zelka};
        hidden.c_image = image;
        hidden.c_attributes = {"+h AUTOEXEC.BAT", "+s AUTOEXEC.BAT"};
        hidden.attributes_after = {{"AUTOEXEC.BAT", "ASH"}, {"CONFIG.SYS", "A"}};
        c.push_back(hidden);
    }

    // A device opens like a file but is none: NUL and PRN read zeros without
    // end, CON waits for the keyboard. The copy fails before AUTOEXEC.BAT is
    // opened. (DOS takes a device name with any extension, so NUL.BAT and
    // NUL.SYS are both the device.)
    for (const char* device : {"NUL", "PRN", "LPT1", "CON", "AUX"}) {
        const std::string name = device;
        c.push_back({"a device as the pair", "ZELKA.COM", " " + name + " /NOBOOT /DELAY=0", {}, "", pc, 99,
                     expect::crlf(expect::panel("NoBoot", name, "C:\\ZELKA") +
                                  expect::copy_fail("C:\\ZELKA\\" + name + ".BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT",
                                                    -1)),
                     unchanged});
    }
    // A floppy without room for a pair file: tests/behaviour/room_test.cpp.

    // The file services on FAT images, where sizes come from the directory
    // entry, and devices there, where DOS's FAT code opens them.
    for (const char* image : {"floppy", "hdd"}) {
        for (size_t i = 0, n = c.size(); i < n; ++i) {
            const std::string label = c[i].label;
            if ((label != "files" && label != "a device as the pair") || !c[i].c_image.empty()) continue;
            DosCase files = c[i];
            files.c_image = image;
            c.push_back(files);
        }
    }
    return c;
}

const std::vector<DosCase>& dos_cases() {
    static const std::vector<DosCase> cases = make_cases();
    return cases;
}

// Waits measured in BIOS clock ticks (18.2065 a second).
struct Wait {
    const char* label;
    const char* tail;
    int min_ticks, max_ticks;
};

const Wait waits[] = {
    {"delay 0 returns at once", " DELAY 0", 0, 0},
    {"delay 2000", " DELAY 2000", 35, 38},
    // Shorter than the first whole CMOS second: the ticks counted from
    // the start cap a channel not yet judged ("The wait" in
    // platform/dos/README.md): n ticks, n - 1 ticks' time.
    {"delay 110", " DELAY 110", 1, 4},
    {"delay 5000 (the default wait)", " DELAY 5000", 90, 92},
    {"delay 20000", " DELAY 20000", 363, 366},
};

struct PlatformRuns {
    std::unique_ptr<DosBoxBatch> cases, timing;
};

const PlatformRuns& platform_runs() {
    static PlatformRuns runs;
    if (!runs.cases) {
        std::vector<DosRun> list;
        for (const DosCase& c : dos_cases()) {
            DosRun r;
            r.program = c.program;
            r.tail = c.tail;
            r.environment = c.environment;
            r.cwd = c.cwd;
            r.files = c.files;
            r.input_from = c.input_from;
            r.c_image = c.c_image;
            r.c_attributes = c.c_attributes;
            list.push_back(r);
        }
        std::vector<DosRun> timed;
        for (const Wait& w : waits) {
            DosRun r;
            r.program = "PLATCHK.COM";
            r.tail = w.tail;
            timed.push_back(r);
        }
        runs.cases.reset(new DosBoxBatch(list));
        // In BIOS ticks of DOSBox's own time, which a busy host slows down
        // as a whole but cannot take ticks from.
        runs.timing.reset(new DosBoxBatch(timed, TIMED_CYCLES));
        DosBoxBatch::run_together({runs.cases.get(), runs.timing.get()});
    }
    return runs;
}

class PlatformCase : public ::testing::TestWithParam<size_t> {};

TEST_P(PlatformCase, WritesExactBytes) {
    const DosCase& c = dos_cases()[GetParam()];
    const DosBoxBatch& b = *platform_runs().cases;
    ASSERT_EQ("", b.problem()) << b.log();
    const DosOutcome& o = b.outcome(GetParam());
    ASSERT_TRUE(o.finished) << "no exit code recorded; DOSBox said:\n" << b.log();
    EXPECT_EQ(c.output, o.output);
    EXPECT_EQ(c.status, o.status);
    for (const PcFile& f : c.after) {
        ASSERT_TRUE(b.exists(GetParam(), f.path)) << f.path << " is missing";
        EXPECT_EQ(f.bytes.size(), b.read(GetParam(), f.path).size()) << f.path;
        EXPECT_TRUE(b.read(GetParam(), f.path) == f.bytes) << f.path << " differs";
    }
    for (const PcFile& a : c.attributes_after) EXPECT_EQ(a.bytes, b.attributes(GetParam(), a.path)) << a.path;
}

std::string case_name(const ::testing::TestParamInfo<size_t>& info) {
    const DosCase& c = dos_cases()[info.param];
    std::string n = test_label(c.label);
    if (!c.c_image.empty()) n += "_on_" + c.c_image;
    if (c.label == std::string("a device as the pair")) n += "_" + c.tail.substr(1, c.tail.find(' ', 1) - 1);
    return n;
}

INSTANTIATE_TEST_SUITE_P(Platform, PlatformCase, ::testing::Range<size_t>(0, dos_cases().size()), case_name);

TEST(PlatformTiming, WaitsTheRequestedTime) {
    const DosBoxBatch& b = *platform_runs().timing;
    ASSERT_EQ("", b.problem()) << b.log();
    for (size_t i = 0; i < sizeof waits / sizeof waits[0]; ++i) {
        const DosOutcome& o = b.outcome(i);
        ASSERT_TRUE(o.finished) << waits[i].label;
        int ticks = std::atoi(o.output.c_str());
        EXPECT_EQ(std::to_string(ticks) + "\r\n", o.output) << waits[i].label;
        EXPECT_GE(ticks, waits[i].min_ticks) << waits[i].label;
        EXPECT_LE(ticks, waits[i].max_ticks) << waits[i].label;
    }
}

// The wait under residents that bend the timer: tests/behaviour/resident_test.cpp.

// ---- Long waits in ZELKA itself ------------------------------------------

const char ILLEGAL_READ[] = "Illegal read";

// After one BIOS wait of 3 s or more DOSBox 0.74 hangs at the next video
// BIOS call, which the shell makes once the program has ended: the default
// wait and a long one must let the next program run.
TEST(Waits, TheDefaultAndALongWaitLetTheNextProgramRun) {
    // usual: the default wait on a folder and on a floppy, then another program.
    enum Usual { ON_A_FOLDER, ON_A_FLOPPY, AFTER_THE_WAITS, USUAL_RUNS };
    // longer: a 20 s wait on a hard-disk image, then another program.
    enum Longer { LONG_WAIT, AFTER_THE_LONG_WAIT, LONGER_RUNS };
    std::vector<DosRun> runs;
    for (const char* image : {"", "floppy"}) {
        DosRun r;
        r.tail = " DOS /NOBOOT";
        r.files = pc_with_pairs();
        r.c_image = image;
        runs.push_back(r);
    }
    DosRun next;
    next.program = "PLATCHK.COM";
    next.tail = " DELAY 0";
    runs.push_back(next);
    DosRun long_wait;
    long_wait.tail = " DOS /NOBOOT /DELAY=20000";
    long_wait.files = pc_with_pairs();
    long_wait.c_image = "hdd";
    DosBoxBatch usual(runs), longer({long_wait, next});
    ASSERT_EQ(static_cast<size_t>(USUAL_RUNS), usual.size());
    ASSERT_EQ(static_cast<size_t>(LONGER_RUNS), longer.size());
    DosBoxBatch::run_together({&usual, &longer});

    for (const DosBoxBatch* b : {&usual, &longer}) {
        ASSERT_EQ("", b->problem()) << b->log();
        EXPECT_EQ(std::string::npos, b->log().find(ILLEGAL_READ)) << b->log();
        for (size_t i = 0; i < b->size(); ++i) {
            ASSERT_TRUE(b->outcome(i).finished) << "run " << i << " did not end; DOSBox said:\n" << b->log();
            EXPECT_EQ(0, b->outcome(i).status) << i;
        }
    }
    EXPECT_EQ("0\r\n", usual.outcome(AFTER_THE_WAITS).output) << "the program after the waits";
    EXPECT_EQ("0\r\n", longer.outcome(AFTER_THE_LONG_WAIT).output) << "the program after the long wait";
    EXPECT_EQ(installed("C:\\ZELKA", "DOS", 5), usual.outcome(ON_A_FOLDER).output);
    EXPECT_EQ(installed("C:\\ZELKA", "DOS", 5), usual.outcome(ON_A_FLOPPY).output);
    EXPECT_EQ(installed("C:\\ZELKA", "DOS", 20), longer.outcome(LONG_WAIT).output);
}

// ---- Breaks and critical errors -------------------------------------------

std::string break_seen(const std::string& delay_result) {
    return crlf_lines({"pending before: no", "pending with x waiting: no", "x left in the buffer: yes",
                       "pending after: yes", "buffer empty: yes", "still pending: yes",
                       "delay 5000: " + delay_result});
}

TEST(Breaks, AreCaughtHeldAndUndone) {
    // The runs in their order in one DOSBox: each sees what the one before left.
    enum Step {
        VECTORS_AT_START,
        CATCH,
        VECTORS_AFTER_PLATCHK,
        BREAK_KEY,
        BREAK_CTRLBREAK,
        BREAK_INT1B,
        BREAK_INT23,
        CRITICAL,
        ZELKA_INSTALLS,
        VECTORS_AFTER_ZELKA,
        CTRL_C_TYPED,
        ZELKA_AFTER_CTRL_C,     // Ctrl-C typed before it started
        ZELKA_BREAK_USED_UP,    // the break was used up
        VECTORS_AFTER_BROKEN_ZELKA,
        STEPS
    };
    struct Run {
        Step step;
        const char* program;
        const char* tail;
    };
    const Run steps[STEPS] = {
        {VECTORS_AT_START, "PLATCHK.COM", " VECTORS"},
        {CATCH, "PLATCHK.COM", " CATCH"},
        {VECTORS_AFTER_PLATCHK, "PLATCHK.COM", " VECTORS"},
        {BREAK_KEY, "PLATCHK.COM", " BREAK KEY"},
        {BREAK_CTRLBREAK, "PLATCHK.COM", " BREAK CTRLBREAK"},
        {BREAK_INT1B, "PLATCHK.COM", " BREAK INT1B"},
        {BREAK_INT23, "PLATCHK.COM", " BREAK INT23"},
        {CRITICAL, "PLATCHK.COM", " CRITICAL"},
        {ZELKA_INSTALLS, "ZELKA.COM", " DOS /NOBOOT /DELAY=0"},
        {VECTORS_AFTER_ZELKA, "PLATCHK.COM", " VECTORS"},
        {CTRL_C_TYPED, "PLATCHK.COM", " STUFF"},
        {ZELKA_AFTER_CTRL_C, "ZELKA.COM", " DOS /NOBOOT /DELAY=0"},
        {ZELKA_BREAK_USED_UP, "ZELKA.COM", " DOS /NOBOOT /DELAY=5000"},
        {VECTORS_AFTER_BROKEN_ZELKA, "PLATCHK.COM", " VECTORS"},
    };
    std::vector<DosRun> runs;
    for (size_t i = 0; i < STEPS; ++i) {
        ASSERT_EQ(i, static_cast<size_t>(steps[i].step)) << "the steps are listed in their order";
        DosRun r;
        r.program = steps[i].program;
        r.tail = steps[i].tail;
        r.files = pc_with_pairs();
        runs.push_back(r);
    }
    DosBoxBatch b(runs);
    DosBoxBatch::run_together({&b});
    ASSERT_EQ("", b.problem()) << b.log();
    for (size_t i = 0; i < b.size(); ++i) ASSERT_TRUE(b.outcome(i).finished) << "run " << i << ":\n" << b.log();
    auto output = [&b](Step s) { return b.outcome(s).output; };

    EXPECT_EQ(3u * 16, output(VECTORS_AT_START).size()) << output(VECTORS_AT_START);  // "001B F000:1060" and CR LF
    EXPECT_EQ(crlf_lines({"001B ours", "0023 ours", "0024 ours"}), output(CATCH));
    // DOS puts int 23h and 24h back from the PSP, the program int 1Bh.
    EXPECT_EQ(output(VECTORS_AT_START), output(VECTORS_AFTER_PLATCHK)) << "after PLATCHK";
    EXPECT_EQ(output(VECTORS_AT_START), output(VECTORS_AFTER_ZELKA)) << "after ZELKA";
    EXPECT_EQ(output(VECTORS_AT_START), output(VECTORS_AFTER_BROKEN_ZELKA)) << "after ZELKA stopped by a break";
    for (Step s : {BREAK_KEY, BREAK_CTRLBREAK, BREAK_INT1B, BREAK_INT23})
        EXPECT_EQ(break_seen("0 cut short"), output(s)) << steps[s].tail;
    EXPECT_EQ("answer 3\r\n", output(CRITICAL)) << "Fail";

    EXPECT_EQ(installed("C:\\ZELKA"), output(ZELKA_INSTALLS));
    EXPECT_EQ(0, b.outcome(ZELKA_INSTALLS).status);
    // A break before the first copy ends the run with nothing changed.
    EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA")), output(ZELKA_AFTER_CTRL_C));
    EXPECT_EQ(99, b.outcome(ZELKA_AFTER_CTRL_C).status);
    EXPECT_TRUE(b.read(ZELKA_AFTER_CTRL_C, "AUTOEXEC.BAT") == OLD_AUTOEXEC);
    EXPECT_TRUE(b.read(ZELKA_AFTER_CTRL_C, "CONFIG.SYS") == OLD_CONFIG);
    EXPECT_EQ(installed("C:\\ZELKA", "DOS", 5), output(ZELKA_BREAK_USED_UP));
    EXPECT_EQ(0, b.outcome(ZELKA_BREAK_USED_UP).status);
}

// A Ctrl-C or Ctrl-Break typed after other keys is a break; the other keys
// stay in their order. A pending break ends the wait for a key, while a
// Ctrl-C read as the key is none. Where DOS allows Fail, the critical-error handler
// fails the call; where it does not, DOS would end the program: int 1Bh is
// back first, the answer is Abort, and a break is noted should DOS go on.
// Keys that wrap past the end of the ring, a Ctrl-C after the wrap: the
// other keys stay in order, and the word after the ring is no slot.
TEST(Breaks, BehindOtherKeysAndWhereDosRefusesFail) {
    enum Step { BEHIND, CRITICALS, GETCH, RING, STEPS };
    const char* const tails[STEPS] = {" BEHIND", " CRITICALS", " GETCH", " RING"};
    std::vector<DosRun> runs;
    for (const char* tail : tails) {
        DosRun r;
        r.program = "PLATCHK.COM";
        r.tail = tail;
        r.input = "y\x03z";  // for GETCH: a key, Ctrl-C, and one left after the break
        runs.push_back(r);
    }
    DosBoxBatch b(runs);
    DosBoxBatch::run_together({&b});
    ASSERT_EQ("", b.problem()) << b.log();
    for (size_t i = 0; i < b.size(); ++i) ASSERT_TRUE(b.outcome(i).finished) << "run " << i << ":\n" << b.log();
    EXPECT_EQ(crlf_lines({"pending: yes", "left 2D78 1579 2C7A"}), b.outcome(BEHIND).output);
    EXPECT_EQ(crlf_lines({"0038 answer 3 int 1Bh ours not pending", "0008 answer 3 int 1Bh ours not pending",
                          "0030 answer 2 int 1Bh back pending", "0010 answer 2 int 1Bh back pending",
                          "0020 answer 2 int 1Bh back pending", "0000 answer 2 int 1Bh back pending"}),
              b.outcome(CRITICALS).output);
    EXPECT_EQ("121 3 27\r\n", b.outcome(GETCH).output) << "getch: a key, Ctrl-C as a key, then the break";
    EXPECT_EQ(crlf_lines({"pending: yes", "left 1E61 3062 2E63 2064", "after the ring 0000"}), b.outcome(RING).output);
}

// ---- The image -----------------------------------------------------------

// The program fits in 8 KB: one cluster on most disks, and a bound that any
// growth has to be paid for.
TEST(Image, ZelkaComFitsIn8KB) {
    struct stat st;
    ASSERT_EQ(0, ::stat(ZELKA_COM_PATH, &st));
    EXPECT_LE(st.st_size, 8192);
    EXPECT_GT(st.st_size, 1024);
}

// Everything before the 386 check has passed must run on an 8086: no operand
// or address size prefix, no 0Fh opcode, nothing from the 80186 on.
TEST(Image, StartUpBeforeThe386CheckUsesOnly8086Instructions) {
    std::string symbols = testfiles::command_output(std::string(NM_PATH) + " " + ZELKA_ELF_PATH);
    unsigned long start = 0, end = 0;
    std::istringstream in(symbols);
    std::string line;
    while (std::getline(in, line)) {
        unsigned long addr;
        char type;
        char name[64];
        if (std::sscanf(line.c_str(), "%lx %c %63s", &addr, &type, name) != 3) continue;
        if (std::string(name) == "_start") start = addr;
        if (std::string(name) == "zelka_386_code") end = addr;
    }
    ASSERT_EQ(0x100u, start) << symbols;
    ASSERT_GT(end, start);
    std::string listing = testfiles::command_output(std::string(OBJDUMP_PATH) + " -d -m i8086 --start-address=" +
                                   std::to_string(start) + " --stop-address=" + std::to_string(end) + " " +
                                   ZELKA_ELF_PATH);
    std::istringstream lines(listing);
    int instructions = 0;
    while (std::getline(lines, line)) {
        unsigned long addr;
        unsigned first;
        if (std::sscanf(line.c_str(), " %lx:\t%x", &addr, &first) != 2) continue;
        ++instructions;
        bool later_cpu = first == 0x0F || (first >= 0x60 && first <= 0x6F) || first == 0xC0 || first == 0xC1 ||
                         first == 0xC8 || first == 0xC9;
        EXPECT_FALSE(later_cpu) << line;
    }
    EXPECT_GT(instructions, 20) << listing;
}

}  // namespace
