// ZELKA.COM on processors and machines that DOSBox-X emulates and DOSBox
// 0.74 does not. Before an 80386 it must write exactly its one line to
// standard error, end with 99, change no file and leave the screen as it
// was but for that line; on a 386 or 486 it runs as everywhere else.
//
// The capture runner is 386 code itself, so these runs use the shell's own
// redirection: standard output into a file, the exit code through
// IF ERRORLEVEL, and the screen (where standard error goes) through
// SCRDUMP.COM (8086 code) just before and just after the run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>

#include "cases.h"
#include "test_files.h"

#ifndef BOOT_JS
#error "BOOT_JS must name tests/dosboxx/boot.js"
#endif

using namespace testfiles;

namespace {

const char OLD_CPU_LINE[] = "This program needs an 80386 or later processor.";
const std::string DOS_BAT = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string DOS_SYS = "FILES=30\r\n";
const std::string OLD_AUTOEXEC = "REM before\r\n";
const std::string OLD_CONFIG = "FILES=20\r\n";
const int ATTEMPTS = 6;  // a crash of the wasm build is retried, never passed

struct Machine {
    const char* cputype;
    const char* machine;
    bool runs;  // a 386 or later
};

// Failure messages name the machine instead of its bytes.
void PrintTo(const Machine& m, std::ostream* os) { *os << "cputype=" << m.cputype << " machine=" << m.machine; }

const Machine machines[] = {
    {"8086", "svga_s3", false},  {"8086", "cga", false},   {"8086", "pcjr", false},
    {"8086", "tandy", false},    {"8086", "hercules", false}, {"80186", "svga_s3", false},
    {"286", "svga_s3", false},   {"286", "ega", false},    {"386", "svga_s3", true},
    {"486", "svga_s3", true},    {"386", "ega", true},
};

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// The shell's steps: a line on the screen, the screen, the run, the exit
// code, the screen again. SCRDUMP comes after the branch, as it sets the
// exit code itself. (The shell's ECHO drops the blank before "> FILE".)
const std::string RUN_BAT = crlf_lines({
    "@echo off",
    "cls",
    "echo before ZELKA",
    "Y:\\SCRDUMP.COM Y:\\BEFORE.SCR",
    "Y:\\ZELKA.COM DOS /NOBOOT /DELAY=0 > Y:\\OUT.TXT",
    "if errorlevel 100 goto other",
    "if errorlevel 99 goto s99",
    "if errorlevel 1 goto other",
    "Y:\\SCRDUMP.COM Y:\\AFTER.SCR",
    "echo s0 > Y:\\EL.TXT",
    "goto done",
    ":s99",
    "Y:\\SCRDUMP.COM Y:\\AFTER.SCR",
    "echo s99 > Y:\\EL.TXT",
    "goto done",
    ":other",
    "Y:\\SCRDUMP.COM Y:\\AFTER.SCR",
    "echo other > Y:\\EL.TXT",
    ":done",
    "echo ZELKA-DOSBOXX-END",
});

const std::map<std::string, std::string> drive_c = {
    {"ZELKA/DOS.BAT", DOS_BAT},
    {"ZELKA/DOS.SYS", DOS_SYS},
    {"AUTOEXEC.BAT", OLD_AUTOEXEC},
    {"CONFIG.SYS", OLD_CONFIG},
};

// Every file below folder, by its path from there, with its bytes.
void list_files(const std::string& folder, const std::string& rel, std::map<std::string, std::string>& out) {
    DIR* d = ::opendir((folder + "/" + rel).c_str());
    if (d == nullptr) return;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = rel.empty() ? name : rel + "/" + name;
        struct stat st;
        if (::stat((folder + "/" + path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            list_files(folder, path, out);
        } else {
            out[path] = slurp(folder + "/" + path);
        }
    }
    ::closedir(d);
}

struct Screen {
    bool read = false;
    int mode = -1, page = -1, columns = 0, offset = -1, column = -1, row = -1;
    std::string cells;  // character, attribute, ...
    char at(int r, int c) const { return cells[static_cast<size_t>(2 * (r * columns + c))]; }
};

Screen screen_of(const std::string& bytes) {
    Screen s;
    if (bytes.size() != 4010) return s;
    auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    s.read = true;
    s.mode = byte(0);
    s.page = byte(1);
    s.columns = byte(2) | byte(3) << 8;
    s.offset = byte(4) | byte(5) << 8;
    s.column = byte(6);
    s.row = byte(7);
    s.cells = bytes.substr(10);
    return s;
}

std::string row_text(const Screen& s, int row) {
    std::string t;
    for (int c = 0; c < s.columns; ++c) t += s.at(row, c);
    return t;
}

struct Outcome {
    std::string verdict, shell, out, status;
    Screen before, after;
    std::map<std::string, std::string> c_after;
    int attempts = 0;
};

Outcome boot(const Machine& m) {
    Outcome o;
    for (o.attempts = 1; o.attempts <= ATTEMPTS; ++o.attempts) {
        char pattern[] = "/tmp/zelka-dosboxx-cpu-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            o.verdict = "no temporary folder";
            return o;
        }
        const std::string root = pattern;
        make_dirs(root + "/tools");
        spit(root + "/tools/ZELKA.COM", slurp(ZELKA_COM_PATH));
        spit(root + "/tools/SCRDUMP.COM", slurp(SCRDUMP_COM_PATH));
        spit(root + "/tools/RUN.BAT", RUN_BAT);
        for (const auto& f : drive_c) {
            const std::string path = root + "/c/" + f.first;
            make_dirs(path.substr(0, path.rfind('/')));
            spit(path, f.second);
        }
        spit(root + "/machine.conf", std::string("[dosbox]\nmachine=") + m.machine +
                                         "\n[cpu]\ncore=normal\ncputype=" + m.cputype +
                                         "\ncycles=max\n[autoexec]\n@echo off\nmount c c\nmount y tools\nc:\n"
                                         "Y:\\RUN.BAT\n");
        std::string said = command_output("node --liftoff-only " BOOT_JS " " + root + " " + root + "/machine.conf 60 2>/dev/null");
        o.verdict = said.substr(0, said.find('\n'));
        o.shell = slurp(root + "/shell.log");
        if (o.verdict == "end" || o.verdict == "rebooted") {
            o.out = slurp(root + "/tools/OUT.TXT");
            o.status = slurp(root + "/tools/EL.TXT");
            o.before = screen_of(slurp(root + "/tools/BEFORE.SCR"));
            o.after = screen_of(slurp(root + "/tools/AFTER.SCR"));
            list_files(root + "/c", "", o.c_after);
        }
        if (::getenv("ZELKA_KEEP_DOSBOX") == nullptr) remove_tree(root);
        // A crash of the wasm code leaves no verdict; a panic says so.
        if (o.verdict == "end" || o.verdict == "rebooted" || o.verdict == "timeout") break;
    }
    return o;
}

std::string installed() {
    return expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                        expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(DOS_BAT.size())) +
                        expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(DOS_SYS.size())) +
                        expect::delay_line(0));
}

class OnMachine : public ::testing::TestWithParam<Machine> {};

TEST_P(OnMachine, StartsOnlyOnA386) {
    const char* modules = ::getenv("ZELKA_DOSBOXX_MODULES");
    const std::string wasm = std::string(modules ? modules : "") + "/node_modules/emulators/dist/wdosbox-x.wasm";
    struct stat st;
    if (modules == nullptr || ::stat(wasm.c_str(), &st) != 0)
        GTEST_SKIP() << "DOSBox-X is not installed (ZELKA_DOSBOXX_MODULES): run bash scripts/deps.sh";

    const Machine& m = GetParam();
    Outcome o = boot(m);
    ASSERT_EQ("end", o.verdict) << "after " << o.attempts << " attempts; DOSBox-X's shell said:\n" << o.shell;
    ASSERT_TRUE(o.before.read && o.after.read) << o.shell;
    EXPECT_EQ(o.before.mode, o.after.mode) << "video mode";
    EXPECT_EQ(o.before.page, o.after.page);
    EXPECT_EQ(o.before.columns, o.after.columns);
    EXPECT_EQ(o.before.offset, o.after.offset);
    ASSERT_GT(o.before.columns, 0);
    const int rows = static_cast<int>(o.before.cells.size() / 2) / o.before.columns;
    EXPECT_EQ("before ZELKA", row_text(o.before, 0).substr(0, 12)) << "the screen before the run";

    if (!m.runs) {
        EXPECT_EQ("s99\r\n", o.status) << "exit code";
        EXPECT_EQ("", o.out) << "standard output";
        EXPECT_EQ(drive_c, o.c_after) << "drive C: changed";
        // The line, where the cursor was, in the colours that were there;
        // everything else as it was.
        const int row = o.before.row;
        ASSERT_EQ(0, o.before.column);
        ASSERT_LT(row + 1, rows);
        std::string expected = o.before.cells;
        const std::string line = OLD_CPU_LINE;
        for (size_t k = 0; k < line.size(); ++k) expected[2 * (row * o.before.columns + k)] = line[k];
        EXPECT_EQ(line, row_text(o.after, row).substr(0, line.size()));
        EXPECT_TRUE(expected == o.after.cells) << "the screen holds more than the line:\n"
                                               << row_text(o.after, 0) << "\n"
                                               << row_text(o.after, row) << "\n"
                                               << row_text(o.after, row + 1);
        EXPECT_EQ(row + 1, o.after.row) << "cursor row";
        EXPECT_EQ(0, o.after.column) << "cursor column";
    } else {
        EXPECT_EQ("s0\r\n", o.status) << "exit code";
        EXPECT_EQ(installed(), o.out);
        std::map<std::string, std::string> c = drive_c;
        c["AUTOEXEC.BAT"] = DOS_BAT;
        c["CONFIG.SYS"] = DOS_SYS;
        EXPECT_EQ(c, o.c_after);
        for (int r = 0; r < rows; ++r)
            EXPECT_EQ(std::string::npos, row_text(o.after, r).find("80386")) << "row " << r;
    }
}

std::string machine_name(const ::testing::TestParamInfo<Machine>& info) {
    return std::string("cpu") + info.param.cputype + "_" + info.param.machine;
}

INSTANTIATE_TEST_SUITE_P(DosBoxX, OnMachine, ::testing::ValuesIn(machines), machine_name);

}  // namespace
