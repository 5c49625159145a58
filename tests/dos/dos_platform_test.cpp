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

std::string installed(const std::string& dir, const std::string& name = "DOS") {
    const bool zelka = dir == "C:\\ZELKA";
    const size_t bat = zelka ? DOS_BAT.size() : OTHER_BAT.size();
    const size_t sys = zelka ? DOS_SYS.size() : OTHER_SYS.size();
    return expect::crlf(expect::panel("NoBoot", name, dir) +
                        expect::copy_ok(dir + "\\" + name + ".BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(bat)) +
                        expect::copy_ok(dir + "\\" + name + ".SYS", "C:\\CONFIG.SYS", static_cast<long>(sys)) +
                        expect::delay_line(0));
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
                 crlf_lines({"first 1024: yes", "second 1024: none left", "then 100-byte blocks: 10", "blocks apart",
                             "after freeing, 2000: yes", "60000: none"}),
                 {}});
    c.push_back({"drives and current directories", "PLATCHK.COM", " DRIVES", {}, "WORK", {}, 0,
                 crlf_lines({"drive=2", "C: [WORK]", "C: in 4 bytes: failed", "Q: failed", "-1: failed"}), {}});
    c.push_back({"files", "PLATCHK.COM", " FILES", {}, "", {{"OLD.TXT", "0123456789"}, {"SUB/KEEP.TXT", "x"}}, 0,
                 crlf_lines({"open OLD.TXT for writing: yes", "write 3 bytes: yes", "close: yes",
                             "OLD.TXT size 3, directory entry 3", "create NEW.TXT: yes", "NEW.TXT size 0",
                             "sizes of SUB, MISSING.TXT, NUL: -1 -1 -1", "write into a missing directory: no",
                             "write over a directory: no", "read a directory: no", "read a missing file: no",
                             "read NUL: no", "read C:\\SUB\\CON.BAT: no", "close an invalid handle: no", "same: OLD.TXT and c:\\sub\\..\\old.txt: yes",
                             "same: OLD.TXT and NEW.TXT: no", "same: MISSING.TXT twice: no",
                             "same: SUB twice: no"}),
                 {{"OLD.TXT", "abc"}, {"NEW.TXT", ""}, {"SUB/KEEP.TXT", "x"}}});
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
    {"delay 110", " DELAY 110", 1, 3},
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
        runs.timing.reset(new DosBoxBatch(timed));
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
        EXPECT_TRUE(b.read(GetParam(), f.path) == f.bytes) << f.path << " differs";
    }
}

std::string case_name(const ::testing::TestParamInfo<size_t>& info) {
    std::string n;
    for (char ch : std::string(dos_cases()[info.param].label)) n += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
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

// ---- The image -----------------------------------------------------------

std::string run_tool(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

TEST(Image, ZelkaComIsUnder16KB) {
    struct stat st;
    ASSERT_EQ(0, ::stat(ZELKA_COM_PATH, &st));
    EXPECT_LT(st.st_size, 16 * 1024);
    EXPECT_GT(st.st_size, 1024);
}

// Everything before the 386 check has passed must run on an 8086: no operand
// or address size prefix, no 0Fh opcode, nothing from the 80186 on.
TEST(Image, StartUpBeforeThe386CheckUsesOnly8086Instructions) {
    std::string symbols = run_tool(std::string(NM_PATH) + " " + ZELKA_ELF_PATH);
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
    std::string listing = run_tool(std::string(OBJDUMP_PATH) + " -d -m i8086 --start-address=" +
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
