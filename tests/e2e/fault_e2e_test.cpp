// Whole runs of the Linux build under hostile conditions: huge command
// lines, every possible one-byte argument, destinations whose writes fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cases.h"
#include "pc_fixture.h"

namespace {

// Both texts end every line in CR LF. A successful run that installs a .BAT with a bare LF prints
// an extra notice, which installed() does not include.
const std::string BAT = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string SYS = "FILES=30\r\n";
const std::string AUTOEXEC = "C:\\AUTOEXEC.BAT";
const std::string CONFIG = "C:\\CONFIG.SYS";

// Writes only the source pair, never AUTOEXEC.BAT or CONFIG.SYS, so a startup file found after a
// run was put there by that run or by the test itself.
void dos_pair(const TempPc& pc, const std::string& bat = BAT, const std::string& sys = SYS) {
    pc.write("ZELKA/DOS.BAT", bat);
    pc.write("ZELKA/DOS.SYS", sys);
}

std::string panel_nob() { return expect::panel("NoBoot", "DOS", "C:\\ZELKA"); }

// Expected text of a complete run with /NOBOOT and /DELAY=0, in the order the run prints it. The
// copy counts are the byte sizes of the sources: 24 and 10 for the default pair. Line ends are
// still plain LF here, so callers pass the result through expect::crlf.
std::string installed(const std::string& bat = BAT, const std::string& sys = SYS) {
    return panel_nob() + expect::copy_ok("C:\\ZELKA\\DOS.BAT", AUTOEXEC, static_cast<long>(bat.size())) +
           expect::copy_ok("C:\\ZELKA\\DOS.SYS", CONFIG, static_cast<long>(sys.size())) + expect::delay_line(0);
}

// Cycles by index, so the count need not be a multiple of the cycle: 9997 arguments from a cycle
// of four end with its first entry, as 9996 % 4 is 0. The cycle must not be empty, or the modulo
// divides by zero.
std::vector<std::string> repeated(const std::vector<std::string>& cycle, size_t count) {
    std::vector<std::string> args;
    for (size_t i = 0; i < count; ++i) args.push_back(cycle[i % cycle.size()]);
    return args;
}

std::vector<std::string> then(std::vector<std::string> args, const std::vector<std::string>& tail) {
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
}

TEST(HugeCommandLine, TenThousandArgumentsReadLeftToRight) {
    // These three override the name, boot kind and delay given before them, and bring 9997
    // arguments to 10,000. They set no directory, so in the switches case the last
    // /bootdir=c:\zelka of the cycle must win over d:\x.
    const std::vector<std::string> finish = {"DOS", "/NOBOOT", "/DELAY=0"};
    // The failing cases expect the error text alone, without a panel: a bad last argument must
    // stop the run before it announces or copies anything.
    struct {
        const char* label;
        std::vector<std::string> args;
        int status;
        std::string output;
        bool installs;
    } const cases[] = {
        {"names, the last one wins", then(repeated({"ONE", "two", " Three ", "-WARM"}, 9997), finish), 0,
         installed(), true},
        {"switches in every case, the last ones win",
         then(repeated({"/cold", "/Warm", "/BOOTDIR=d:\\x", "/delay=77", "/NOBOOT", "/bootdir=c:\\zelka"}, 9997),
              finish),
         0, installed(), true},
        {"a bad switch after 9,999 good ones", then(repeated({"DOS", "/NOBOOT"}, 9999), {"/NOBOOTX"}), 99,
         expect::command_error("/NOBOOTX"), false},
        {"a long name after 9,999 good arguments", then(repeated({"/DELAY=0", "DOS"}, 9999), {"LONGNAME9"}),
         99, expect::name_error("LONGNAME9"), false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(10000u, c.args.size()) << c.label;
        // A new PC for each case, since an AUTOEXEC.BAT left by an installing case would spoil the
        // check that a refused one writes none.
        TempPc pc;
        dos_pair(pc);
        RunOptions o;
        o.args = c.args;
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(c.status, r.status) << c.label;
        EXPECT_EQ(expect::crlf(c.output), r.output) << c.label;
        EXPECT_EQ(c.installs, pc.exists("AUTOEXEC.BAT")) << c.label;
    }
}

// What a lone byte argument must give, from the reading rules: white space
// trims to an empty name and so to the help screen, "/" alone is no switch,
// and any other byte is a one-character name, upper-cased when a to z, whose
// pair is missing (the PC has no C:\ZELKA).
std::string lone_byte_output(unsigned char b) {
    if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return expect::help();
    if (b == '/') return expect::command_error("/");
    // Only a to z change case: 'a' (0x61) becomes 'A' (0x41), while bytes from 0x80 up must come
    // back as they went in.
    const std::string name(1, static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b));
    return expect::panel("Warm", name, "C:\\ZELKA") +
           expect::copy_fail("C:\\ZELKA\\" + name + ".BAT", AUTOEXEC, "AUTOEXEC.BAT", -1);
}

TEST(LoneByteArgument, EveryByteEndsWithItsOwnMessage) {
    // One PC serves all the runs because none may write to it; the checks after each run confirm
    // that.
    TempPc pc;
    // Zero is left out because a NUL ends an argument string. The counter is an int, as an
    // unsigned char would wrap from 0xFF to 0 and never leave the loop.
    for (int b = 0x01; b <= 0xFF; ++b) {
        RunOptions o;
        o.args = {std::string(1, static_cast<char>(b))};
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(99, r.status) << "byte " << b;
        EXPECT_EQ(expect::crlf(lone_byte_output(static_cast<unsigned char>(b))), r.output) << "byte " << b;
        EXPECT_FALSE(pc.exists("AUTOEXEC.BAT")) << "byte " << b;
        EXPECT_EQ(-1, pc.reset_flag()) << "byte " << b;
    }
}

TEST(FailingDestination, AutoexecOnAFullDisk) {
    // Within the host's file buffer (256 KiB) the failure shows only when
    // the file is closed; beyond it, during the copy.
    const struct {
        const char* label;
        std::string bat;
    } cases[] = {
        {"a short batch file", BAT},
        {"a batch file of 600,000 bytes", sample_bytes(600000, 1)},
    };
    for (const auto& c : cases) {
        TempPc pc;
        dos_pair(pc, c.bat);
        // /dev/full can be opened for writing but refuses the data with "no space left", so the
        // run gets past opening its destination and fails only afterwards.
        ASSERT_EQ(0, ::symlink("/dev/full", pc.host_path("AUTOEXEC.BAT").c_str()));
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(expect::crlf(panel_nob() + expect::copy_fail("C:\\ZELKA\\DOS.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1)),
                  r.output)
            << c.label;
        // The failed first copy must end the run before the second one begins.
        EXPECT_FALSE(pc.exists("CONFIG.SYS")) << c.label;
    }
}

TEST(FailingDestination, WritesThatStopMidFileNeverComplete) {
    const std::string big_bat = sample_bytes(600000, 2);
    const std::string bat3000 = sample_bytes(3000, 3);
    const std::string bat5000 = sample_bytes(5000, 4);
    const std::string sys50000 = sample_bytes(50000, 5);
    const std::string sys3000 = sample_bytes(3000, 6);
    const std::string bat_fails = panel_nob() + expect::copy_fail("C:\\ZELKA\\DOS.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1);
    const struct {
        const char* label;
        std::string bat, sys;
        // The limit holds for each file by itself, not for their sum: the last case writes two
        // files of 3000 bytes under a limit of 3000.
        long limit;
        int status;
        std::string output;
        // A failed copy keeps the bytes that fitted, so the expected contents are a prefix of the
        // source, such as 4999 bytes of 5000.
        std::string autoexec, config;  // contents afterwards
        // Kept apart from the contents because an empty expected text cannot tell a missing
        // CONFIG.SYS from an empty one.
        bool config_written;
    } cases[] = {
        {"AUTOEXEC.BAT stops inside the first 1 KiB block", bat3000, SYS, 1500, 99, bat_fails,
         bat3000.substr(0, 1500), "", false},
        {"AUTOEXEC.BAT stops one byte short", bat5000, SYS, 4999, 99, bat_fails, bat5000.substr(0, 4999),
         "", false},
        {"AUTOEXEC.BAT stops past the host's file buffer", big_bat, SYS, 300000, 99, bat_fails,
         big_bat.substr(0, 300000), "", false},
        {"CONFIG.SYS stops after AUTOEXEC.BAT fitted", BAT, sys50000, 10000, 99,
         panel_nob() + expect::copy_ok("C:\\ZELKA\\DOS.BAT", AUTOEXEC, static_cast<long>(BAT.size())) +
             expect::copy_fail("C:\\ZELKA\\DOS.SYS", CONFIG, "CONFIG.SYS", -1),
         BAT, sys50000.substr(0, 10000), true},
        {"both exactly at the limit", bat3000, sys3000, 3000, 0, installed(bat3000, sys3000), bat3000, sys3000,
         true},
    };
    for (const auto& c : cases) {
        TempPc pc;
        dos_pair(pc, c.bat, c.sys);
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        o.file_size_limit = c.limit;
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(c.status, r.status) << c.label;
        // The sample bytes may hold an LF without a CR, so a successful run may add the line-end
        // notice. It is appended after the CR LF conversion because it ends in a plain LF, and
        // failed runs expect none.
        EXPECT_EQ(expect::crlf(c.output) + (c.status == 0 ? expect::line_ends_notice(c.autoexec) : ""), r.output)
            << c.label;
        // Whole contents compared; only their sizes printed.
        EXPECT_TRUE(pc.read("AUTOEXEC.BAT") == c.autoexec) << c.label << ": " << pc.read("AUTOEXEC.BAT").size();
        EXPECT_EQ(c.config_written, pc.exists("CONFIG.SYS")) << c.label;
        EXPECT_TRUE(pc.read("CONFIG.SYS") == c.config) << c.label << ": " << pc.read("CONFIG.SYS").size();
    }
}

}  // namespace
