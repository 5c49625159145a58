// Whole runs of the Linux build on a simulated PC.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "cases.h"
#include "dos_pair.h"
#include "pc_fixture.h"

namespace {

// The shared table on this machine: tests/behaviour/install_test.cpp.

// ---- Behaviour only the Linux build can show ----------------------------

void dos_pair(const TempPc& pc) {
    pc.write("ZELKA/DOS.BAT", BAT);
    pc.write("ZELKA/DOS.SYS", SYS);
}

using ::installs;
std::string installs(const std::string& kind = "NoBoot") {
    return ::installs(kind, "C:\\ZELKA");
}

TEST(Streams, SeparateFilesEachGetTheirOwnStream) {
    TempPc pc;
    // DOS.SYS stays missing, so one run has both a good copy and a failure to report.
    pc.write("ZELKA/DOS.BAT", BAT);
    RunOptions o;
    o.args = {"DOS", "/NOBOOT"};
    o.merged = false;
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                           expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
                           "\nCopy file C:\\ZELKA\\DOS.SYS to file C:\\CONFIG.SYS\n"),
              r.out);
    EXPECT_EQ(expect::crlf("** ERROR ** \nCopy file C:\\ZELKA\\DOS.SYS to file C:\\CONFIG.SYS FAILED !!"
                           "\n  CONFIG.SYS MAY BE CORRUPTED\n Copy Count = -1\n** BOOT TERMINATED **\n"),
              r.err);
}

TEST(Streams, HelpGoesToStandardErrorOnly) {
    TempPc pc;
    RunOptions o;
    o.merged = false;
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(99, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(expect::crlf(expect::help()), r.err);
}

// Losing the screen must not stop the install. A run killed by the broken pipe's signal would end
// with 141 (128 + 13) instead of 0.
TEST(Streams, OutputToNulOrNowhereStillInstalls) {
    struct {
        const char* label;
        const char* stdout_path;
        // With descriptor 1 closed, the next file the program opens can take that number, as the
        // lowest free one. Comparing the whole of both destinations would show screen text that
        // strayed into them.
        bool close_stdout;
        bool pipe_closed;
    } const cases[] = {
        {"NUL, a character device", "/dev/null", false, false},
        {"a full disk", "/dev/full", false, false},
        {"closed", "", true, false},
        {"a pipe with no reader", "", false, true},
    };
    for (const auto& c : cases) {
        TempPc pc;
        dos_pair(pc);
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        o.stdout_path = c.stdout_path;
        o.close_stdout = c.close_stdout;
        o.stdout_pipe_closed = c.pipe_closed;
        o.merged = false;
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(0, r.status) << c.label;
        EXPECT_EQ(BAT, pc.read("AUTOEXEC.BAT")) << c.label;
        EXPECT_EQ(SYS, pc.read("CONFIG.SYS")) << c.label;
    }
}

TEST(Restart, ChangesOnlyTheResetFlagWordOfTheDataArea) {
    TempPc pc;
    dos_pair(pc);
    // A uniform filler in all 256 bytes, the size reset_flag() asks for, makes a change outside
    // the flag word visible.
    std::string bda(256, '\x5A');
    {
        FILE* f = fopen((pc.folder() + "/BDA.BIN").c_str(), "wb");
        fwrite(bda.data(), 1, bda.size(), f);
        fclose(f);
    }
    RunOptions o;
    o.args = {"DOS", "/DELAY=0"};
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(expect::crlf(installs("Warm") + expect::delay_line(0) + "WARM Booting\n"), r.output);
    // 0x1234 stored low byte first: 0x34 at 0x72, 0x12 at 0x73.
    bda[0x72] = 0x34;
    bda[0x73] = 0x12;
    EXPECT_EQ(bda, read_host_file(pc.folder() + "/BDA.BIN"));
}

// The Linux build sleeps on the host's clock, so the whole run is timed on
// it: never shorter than the wait, and longer by at most what starting and
// ending the run takes on a host busy with other work.
const double BUSY_HOST_S = 1.0;

TEST(Delay, WaitsTheRequestedTime) {
    struct {
        const char* arg;
        long seconds;
        double wait_s;
    } const cases[] = {
        {"/DELAY=0", 0, 0.0},
        {"/DELAY=1500", 1, 1.5},
        {"/DELAY=-1500", -1, 0.0},
    };
    for (const auto& c : cases) {
        TempPc pc;
        dos_pair(pc);
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", c.arg};
        auto start = std::chrono::steady_clock::now();
        RunResult r = run_zelka(pc, o);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(0, r.status) << c.arg;
        EXPECT_EQ(expect::crlf(installs() + expect::delay_line(c.seconds)), r.output) << c.arg;
        EXPECT_GE(took, c.wait_s) << c.arg;
        EXPECT_LE(took, c.wait_s + BUSY_HOST_S) << c.arg;
    }
}

TEST(LongTexts, AreCutAndNeverTaken) {
    const std::string long_name(300, 'n');
    // 7 + 293 = 300 bytes; cut to 254 it keeps the prefix and 247 digits, and is reported as an
    // error rather than taken as a shortened delay.
    const std::string long_switch = "/DELAY=" + std::string(293, '1');
    // The cut comes before the trim: the first 254 bytes are all blanks, so an empty name is left
    // and DOS is lost. The length still makes it a name error, not the help screen.
    const std::string blanks_then_name = std::string(260, ' ') + "DOS";
    struct {
        const char* label;
        std::string arg;
        std::string output;
    } const cases[] = {
        {"a 300-letter name", long_name, expect::name_error(std::string(254, 'N'))},
        {"a 300-byte switch", long_switch, expect::command_error(long_switch.substr(0, 254))},
        {"a name behind 260 blanks", blanks_then_name, expect::name_error("")},
    };
    for (const auto& c : cases) {
        TempPc pc;
        dos_pair(pc);
        RunOptions o;
        o.args = {c.arg, "/NOBOOT"};
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(expect::crlf(c.output), r.output) << c.label;
        EXPECT_FALSE(pc.exists("AUTOEXEC.BAT")) << c.label;
    }
}

TEST(Bootdir, ValueOfAnyLengthIsCutAndNeverOverrun) {
    // Cut to 254 characters, the directory leaves no room for a file name.
    TempPc pc;
    dos_pair(pc);
    // Linux caps a single environment string at 128 KiB with 4 KiB pages; a value beyond that
    // would make execv fail and the run end with 127.
    const std::string value = "C:\\" + std::string(100000, 'X');
    const std::string dir = value.substr(0, 254);
    RunOptions o;
    o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
    // Only the pointer is kept, so value must live until run_zelka returns.
    o.bootdir = value.c_str();
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "DOS", dir) +
                           expect::copy_fail(dir, "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1)),
              r.output);
    EXPECT_FALSE(pc.exists("AUTOEXEC.BAT"));
}

// CONFIG.SYS on a full disk: the copy fails, and CONFIG.SYS is still the
// device it was. (A read-only one: tests/behaviour/read_only_test.cpp.)
TEST(Files, ADestinationOnAFullDiskFailsItsCopy) {
    TempPc pc;
    dos_pair(pc);
    ::symlink("/dev/full", pc.host_path("CONFIG.SYS").c_str());
    RunOptions o;
    o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                           expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
                           expect::copy_fail("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", "CONFIG.SYS", -1)),
              r.output);
    EXPECT_EQ(BAT, pc.read("AUTOEXEC.BAT"));
    char target[64] = {};
    EXPECT_LT(0, ::readlink(pc.host_path("CONFIG.SYS").c_str(), target, sizeof target - 1));
    EXPECT_STREQ("/dev/full", target);
}

// A destination that is a symbolic link is judged by the file it leads to,
// never by the link: one to its own source is that source, not emptied;
// one to a read-only file is refused.
TEST(Files, DestinationsThatAreLinksAreJudgedByWhatTheyLeadTo) {
    const std::string panel = expect::panel("NoBoot", "DOS", "C:\\ZELKA");
    const std::string bat_ok = expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size()));
    struct {
        const char* label;
        const char* bat_target;  // what AUTOEXEC.BAT links to, or null for no file
        const char* sys_target;  // what CONFIG.SYS links to
        bool sys_read_only;
        int status;
        std::string output;
        const char* sys_after;  // the bytes of sys_target after the run
    } const cases[] = {
        {"both link to their sources", "ZELKA/DOS.BAT", "ZELKA/DOS.SYS", false, 0,
         panel + bat_ok +
             expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size())) +
             expect::delay_line(0),
         "FILES=30\r\n"},
        {"CONFIG.SYS links to a read-only file", nullptr, "OLD.SYS", true, 99,
         panel + bat_ok + expect::copy_fail("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", "CONFIG.SYS", -1),
         "FILES=10\r\n"},
    };
    for (const auto& c : cases) {
        TempPc pc;
        dos_pair(pc);
        if (c.sys_read_only) {
            pc.write(c.sys_target, "FILES=10\r\n");
            ::chmod(pc.host_path(c.sys_target).c_str(), 0444);
        }
        if (c.bat_target != nullptr) ::symlink(pc.host_path(c.bat_target).c_str(), pc.host_path("AUTOEXEC.BAT").c_str());
        ::symlink(pc.host_path(c.sys_target).c_str(), pc.host_path("CONFIG.SYS").c_str());
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(c.status, r.status) << c.label;
        EXPECT_EQ(expect::crlf(c.output), r.output) << c.label;
        EXPECT_EQ(BAT, pc.read("ZELKA/DOS.BAT")) << c.label;
        EXPECT_EQ(BAT, pc.read("AUTOEXEC.BAT")) << c.label;
        EXPECT_EQ(c.sys_after, pc.read(c.sys_target)) << c.label;
    }
}

TEST(Files, SourcesThatAreNoFilesFailAtOnce) {
    const std::string panel = expect::panel("NoBoot", "DOS", "C:\\ZELKA");
    const std::string bat_fails =
        expect::copy_fail("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1);
    const std::string sys_fails =
        expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
        expect::copy_fail("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", "CONFIG.SYS", -1);
    struct {
        const char* label;
        const char* source;  // on C:
        const char* device;  // nullptr: a FIFO
        std::string output;
        // Shows how far the run got: the old text means the source was refused before the
        // destination was emptied, BAT that the first copy was done, and an empty file that the
        // destination was opened and then nothing could be read.
        std::string autoexec_after;
    } const cases[] = {
        {"a FIFO with no writer as DOS.BAT", "ZELKA/DOS.BAT", nullptr, bat_fails, "old\r\n"},
        {"an endless device as DOS.BAT", "ZELKA/DOS.BAT", "/dev/zero", bat_fails, "old\r\n"},
        {"an endless device as DOS.SYS", "ZELKA/DOS.SYS", "/dev/zero", sys_fails, BAT},
        // A read error at once; the destination was opened and so says MAY BE CORRUPTED.
        {"a file whose read fails as DOS.BAT", "ZELKA/DOS.BAT", "/proc/self/mem", bat_fails, ""},
    };
    for (const auto& c : cases) {
        TempPc pc;
        dos_pair(pc);
        pc.write("AUTOEXEC.BAT", "old\r\n");
        pc.write("CONFIG.SYS", "FILES=10\r\n");
        ::unlink(pc.host_path(c.source).c_str());
        if (c.device == nullptr) {
            ::mkfifo(pc.host_path(c.source).c_str(), 0666);
        } else {
            ::symlink(c.device, pc.host_path(c.source).c_str());
        }
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        // 1 MiB, far above the size of the pair, bounds what copying an endless device could
        // write.
        o.file_size_limit = 1 << 20;
        // Polls for about 5 seconds, 500 rounds of 10 ms. A killed run reports 137 (128 + 9),
        // which the status check below turns into a failure.
        o.while_running = [](pid_t pid) {
            // A run that hangs or fills the disk is stopped, and so fails.
            for (int i = 0; i < 500; ++i) {
                siginfo_t info = {};
                // WNOWAIT leaves the ended child in place, so run_zelka can still collect its
                // status. With WNOHANG a child that is still running also gives 0, with si_pid
                // left at zero, hence the second test.
                if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                    info.si_pid == pid) {
                    return;
                }
                ::usleep(10000);
            }
            ::kill(pid, SIGKILL);
        };
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(expect::crlf(panel + c.output), r.output) << c.label;
        EXPECT_EQ(c.autoexec_after, pc.read("AUTOEXEC.BAT")) << c.label;
        EXPECT_EQ("FILES=10\r\n", pc.read("CONFIG.SYS")) << c.label;
    }
}

// AUTOEXEC.BAT and CONFIG.SYS that are one file under two names: refused
// before anything is written, the file as it was.
TEST(Files, StartupFilesThatAreOneFileAreRefused) {
    struct {
        const char* label;
        void (*prepare)(const TempPc&);
        const char* file;  // the one file both names lead to
    } const cases[] = {
        {"AUTOEXEC.BAT a hard link to CONFIG.SYS",
         [](const TempPc& pc) { ::link(pc.host_path("CONFIG.SYS").c_str(), pc.host_path("AUTOEXEC.BAT").c_str()); },
         "CONFIG.SYS"},
        {"AUTOEXEC.BAT a symbolic link to CONFIG.SYS",
         [](const TempPc& pc) { ::symlink("CONFIG.SYS", pc.host_path("AUTOEXEC.BAT").c_str()); }, "CONFIG.SYS"},
        {"CONFIG.SYS a link to a link to AUTOEXEC.BAT",
         [](const TempPc& pc) {
             ::rename(pc.host_path("CONFIG.SYS").c_str(), pc.host_path("AUTOEXEC.BAT").c_str());
             ::symlink("../AUTOEXEC.BAT", pc.host_path("ZELKA/MID").c_str());
             ::symlink("ZELKA/MID", pc.host_path("CONFIG.SYS").c_str());
         },
         "AUTOEXEC.BAT"},
        {"both relative links to one file in a folder",
         [](const TempPc& pc) {
             pc.write("KEEP/BOTH.TXT", "FILES=10\r\n");
             ::unlink(pc.host_path("CONFIG.SYS").c_str());
             ::symlink("KEEP/BOTH.TXT", pc.host_path("AUTOEXEC.BAT").c_str());
             ::symlink("../C/KEEP/BOTH.TXT", pc.host_path("CONFIG.SYS").c_str());
         },
         "KEEP/BOTH.TXT"},
    };
    for (const auto& c : cases) {
        TempPc pc;
        dos_pair(pc);
        pc.write("CONFIG.SYS", "FILES=10\r\n");
        c.prepare(pc);
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                               expect::one_file("C:\\AUTOEXEC.BAT", "C:\\CONFIG.SYS")),
                  r.output)
            << c.label;
        EXPECT_EQ("FILES=10\r\n", pc.read(c.file)) << c.label;
    }
}

// A source whose reads end before or after the size it had when opened is
// no whole copy of it: what the kernel's own files show (a size of 4096
// for a few bytes in sysfs, 0 for many in procfs), as a file cut or grown
// while it is read would.
TEST(Files, SourcesThatReadOtherThanTheirSizeFail) {
    struct {
        const char* label;
        const char* target;
    } const cases[] = {
        {"DOS.BAT that ends before its size", "/sys/devices/system/cpu/online"},
        {"DOS.BAT that goes on past its size", "/proc/version"},
    };
    for (const auto& c : cases) {
        TempPc pc;
        dos_pair(pc);
        pc.write("AUTOEXEC.BAT", "old\r\n");
        ::unlink(pc.host_path("ZELKA/DOS.BAT").c_str());
        ASSERT_EQ(0, ::symlink(c.target, pc.host_path("ZELKA/DOS.BAT").c_str())) << c.label;
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                               expect::copy_fail("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1)),
                  r.output)
            << c.label;
    }
}

// A .BAT installed with a line end that has no CR gets one line on standard
// error once the run is over: DOS's shell reads such a file as one line.
TEST(Files, ABatchFileWithLineEndsWithoutCrIsNamed) {
    const std::string notice = "zelka: C:\\AUTOEXEC.BAT has LF line ends; DOS needs CR LF: unix2dos, or mcopy -t\n";
    struct {
        const char* label;
        std::string bat, sys;
        std::string err;
    } const cases[] = {
        {"LF alone in the .BAT", "@ECHO OFF\nPATH C:\\DOS\n", "FILES=30\r\n", notice},
        {"one LF alone after CR LF lines", "@ECHO OFF\r\nPATH C:\\DOS\n", "FILES=30\r\n", notice},
        {"CR LF throughout", "@ECHO OFF\r\nPATH C:\\DOS\r\n", "FILES=30\r\n", ""},
        {"LF alone in the .SYS only", "@ECHO OFF\r\n", "FILES=30\n", ""},
    };
    for (const auto& c : cases) {
        TempPc pc;
        pc.write("ZELKA/DOS.BAT", c.bat);
        pc.write("ZELKA/DOS.SYS", c.sys);
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        o.merged = false;
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(0, r.status) << c.label;
        EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                               expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(c.bat.size())) +
                               expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(c.sys.size())) +
                               expect::delay_line(0)),
                  r.out)
            << c.label;
        EXPECT_EQ(c.err, r.err) << c.label;
        EXPECT_EQ(c.bat, pc.read("AUTOEXEC.BAT")) << c.label;
    }
}

// A destination that exists under another case is replaced, whichever of
// the two it is: the folder is read once per run, at the first name missing
// as written, and that reading answers the second.
TEST(Drives, NamesMatchWithoutRegardToCase) {
    struct {
        const char* label;
        const char* bat;  // the name AUTOEXEC.BAT has on the drive, or null
        const char* sys;
    } const cases[] = {
        {"only AUTOEXEC.BAT, in lower case", "autoexec.bat", nullptr},
        {"only CONFIG.SYS, in lower case", nullptr, "config.sys"},
        {"both, in mixed case", "Autoexec.Bat", "config.SYS"},
    };
    for (const auto& c : cases) {
        TempPc pc;
        pc.write("zelka/Dos.Bat", BAT);
        pc.write("zelka/dos.sys", SYS);
        if (c.bat != nullptr) pc.write(c.bat, "old\r\n");
        if (c.sys != nullptr) pc.write(c.sys, "FILES=10\r\n");
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(0, r.status) << c.label;
        EXPECT_EQ(BAT, pc.read(c.bat != nullptr ? c.bat : "AUTOEXEC.BAT")) << c.label;
        EXPECT_EQ(SYS, pc.read(c.sys != nullptr ? c.sys : "CONFIG.SYS")) << c.label;
        // The existing file is replaced, not a second one made.
        EXPECT_EQ(c.bat == nullptr, pc.exists("AUTOEXEC.BAT")) << c.label;
        // exists() takes the exact spelling, so on a case-sensitive host the upper-case name is
        // there only when the program had to create it.
        EXPECT_EQ(c.sys == nullptr, pc.exists("CONFIG.SYS")) << c.label;
    }
}

TEST(Drives, OtherDriveHoldsThePairs) {
    TempPc pc;
    dos_pair_on_d(pc);
    RunOptions o;
    o.args = {"DOS", "/BOOTDIR=d:", "/NOBOOT", "/DELAY=0"};
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(expect::crlf(installs("NoBoot", "D:\\") + expect::delay_line(0)), r.output);
}

TEST(Drives, DotDotNeverLeavesTheDriveFolder) {
    TempPc pc;
    dos_pair(pc);
    // Lies beside the folder of drive C:, exactly where ..\OUT.BAT would lead from its root on the
    // host. The name is accepted and shown in the panel, but the copy must not find the file.
    std::ofstream(pc.folder() + "/OUT.BAT", std::ios::binary) << BAT;
    RunOptions o;
    o.args = {"..\\OUT", "/BOOTDIR=C:\\", "/NOBOOT", "/DELAY=0"};
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "..\\OUT", "C:\\") +
                           expect::copy_fail("C:\\..\\OUT.BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1)),
              r.output);
}

}  // namespace
