// Disk images as users and attackers name them, and runs stopped on them:
// a name that is no disk never makes a run wait, a killed run leaves no
// file behind and no startup file without its attributes, a write-protected
// image stays unwritten, odd image names reach mtools whole; and the image
// drive's own checks: other programs' locks, a temporary copy whose writing
// failed, the MBR's active partition, partitions past 4 GiB, and files of
// two images under one inner path.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include "cases.h"
#include "disk_image.h"
#include "dos_pair.h"
#include "machine.h"
#include "pc_fixture.h"
#include "tmpfs.h"

namespace {

const std::string OLD_BAT = "@ECHO OLD\r\n";
const std::string OLD_SYS = "FILES=10\r\n";
const std::string PANEL = expect::panel("NoBoot", "DOS", "C:\\ZELKA");
const std::string BAT_FAILS = expect::copy_fail("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1);

// C: a floppy image in the PC folder holding the pair and old startup files.
DiskImage c_floppy(const TempPc& pc, const std::string& name = "c.img") {
    DiskImage image = DiskImage::floppy(pc.folder() + "/" + name);
    image.put("ZELKA/DOS.BAT", BAT);
    image.put("ZELKA/DOS.SYS", SYS);
    image.put("AUTOEXEC.BAT", OLD_BAT);
    image.put("CONFIG.SYS", OLD_SYS);
    return image;
}

RunOptions nobooting(const std::string& image) {
    RunOptions o;
    o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
    o.zelka_pc = image;
    return o;
}

// The installed mtools program of that name.
std::string real_tool(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

// Stand-ins for mtools programs, first on the PATH the run gets: each a
// shell script, its `$real` the installed program. Returns that PATH.
std::string stand_ins(const TempPc& pc, const std::vector<std::pair<std::string, std::string>>& scripts) {
    const std::string bin = pc.folder() + "/bin";
    ::mkdir(bin.c_str(), 0777);
    for (const auto& s : scripts) {
        const std::string path = bin + "/" + s.first;
        std::ofstream(path) << "#!/bin/sh\nreal=" + real_tool(s.first) + "\n" + s.second;
        ::chmod(path.c_str(), 0755);
    }
    return bin + ":/usr/bin:/bin";
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        }
        ::closedir(d);
    }
    return names;
}

// True once the process has ended (a zombie not yet waited for).
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] == 'Z';
}

// A run that has not ended after `seconds` is killed: `hung` says so.
std::function<void(pid_t)> watchdog(bool* hung, int seconds = 10) {
    return [hung, seconds](pid_t pid) {
        *hung = false;
        for (int i = 0; i < seconds * 100; ++i) {
            if (ended(pid)) return;
            ::usleep(10000);
        }
        *hung = true;
        ::kill(-pid, SIGKILL);
    };
}

// Waits for every process left by a killed run (its mtools commands, in
// sessions of their own, go on to their end): the test process is their
// subreaper.
void reap_orphans() {
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
}

// ---- Names that are no disk ------------------------------------------------

// Anything but a regular file or a block device named as an image is
// refused before any output, without waiting for it: a FIFO would wait
// for a writer forever, and the run would hang.
TEST(ImageSafety, WhatIsNoDiskIsRefusedAtOnce) {
    TempPc pc;
    c_floppy(pc);
    const std::string fifo = pc.folder() + "/fifo.img", folder = pc.folder() + "/folder.img";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0666));
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0777));
    struct {
        const char* label;
        std::string zelka_pc;
        std::vector<std::pair<std::string, std::string>> env;
        std::string line;
    } const cases[] = {
        {"ZELKA_PC a FIFO", fifo, {}, "zelka: the disk image " + fifo + " (ZELKA_PC) is no regular file or block device\n"},
        {"ZELKA_D a FIFO the run never uses", pc.folder() + "/c.img", {{"ZELKA_D", fifo}},
         "zelka: the disk image " + fifo + " (ZELKA_D) is no regular file or block device\n"},
        {"ZELKA_E a folder", pc.folder() + "/c.img", {{"ZELKA_E", folder}},
         "zelka: the disk image " + folder + " (ZELKA_E) is no regular file or block device\n"},
        {"ZELKA_A a character device", pc.folder() + "/c.img", {{"ZELKA_A", "/dev/zero"}},
         "zelka: the disk image /dev/zero (ZELKA_A) is no regular file or block device\n"},
    };
    for (const auto& c : cases) {
        bool hung = false;
        RunOptions o = nobooting(c.zelka_pc);
        o.env = c.env;
        o.while_running = watchdog(&hung);
        RunResult r = run_zelka(pc, o);
        EXPECT_FALSE(hung) << c.label;
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(c.line, r.output) << c.label;
    }
    EXPECT_EQ(OLD_BAT, DiskImage::on(pc.folder() + "/c.img", 0).read("AUTOEXEC.BAT"));
}

// ---- Runs killed on an image -------------------------------------------------

// A run killed anywhere leaves no temporary file, and startup files that
// are the old bytes or the new ones. A hidden system AUTOEXEC.BAT and
// CONFIG.SYS get those attributes back from a second mtools command after
// the copy; a kill between the two leaves them due, and the next run sets
// them before it reads anything. The kill lands where a stand-in for an
// mtools command kills the run, before that command does anything.
TEST(ImageSafety, AKilledRunLeavesNoFileAndTheNextRunSetsTheAttributes) {
    ASSERT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1));
    struct {
        const char* label;
        const char* tool;
        const char* when;  // the command's arguments that the kill stands before, as a case pattern
        bool copied;       // AUTOEXEC.BAT holds the new bytes after the kill
    } const cases[] = {
        {"the source being copied out of the image", "mcopy", "*\" -n \"*", false},
        {"AUTOEXEC.BAT being copied into the image", "mcopy", "*\" -o \"*", false},
        {"between AUTOEXEC.BAT's copy and its attributes", "mattrib", "*\" +h \"*", true},
    };
    for (const auto& c : cases) {
        TempPc pc;
        DiskImage image = c_floppy(pc);
        for (const char* file : {"AUTOEXEC.BAT", "CONFIG.SYS"}) ASSERT_TRUE(image.set_attributes("+h +s", file));
        const std::string tmp = pc.folder() + "/tmp";
        ::mkdir(tmp.c_str(), 0777);
        RunOptions o = nobooting(image.path());
        o.env = {{"TMPDIR", tmp},
                 {"PATH", stand_ins(pc, {{c.tool, std::string("case \" $* \" in ") + c.when +
                                                     ") kill -9 $PPID; exit 1 ;; esac\nexec \"$real\" \"$@\"\n"}})}};
        RunResult killed = run_zelka(pc, o);
        reap_orphans();
        EXPECT_EQ(128 + SIGKILL, killed.status) << c.label;
        EXPECT_EQ(std::vector<std::string>{}, entries(tmp)) << c.label;
        EXPECT_EQ(c.copied ? BAT : OLD_BAT, image.read("AUTOEXEC.BAT")) << c.label;
        EXPECT_EQ(OLD_SYS, image.read("CONFIG.SYS")) << c.label;

        RunOptions next = nobooting(image.path());
        next.env = {{"TMPDIR", tmp}};
        RunResult r = run_zelka(pc, next);
        EXPECT_EQ(0, r.status) << c.label;
        EXPECT_EQ(expect::crlf(installs("NoBoot", "C:\\ZELKA") + expect::delay_line(0)), r.output) << c.label;
        EXPECT_EQ(BAT, image.read("AUTOEXEC.BAT")) << c.label;
        EXPECT_EQ(SYS, image.read("CONFIG.SYS")) << c.label;
        EXPECT_EQ("ASH", image.attributes("AUTOEXEC.BAT")) << c.label;
        EXPECT_EQ("ASH", image.attributes("CONFIG.SYS")) << c.label;
        EXPECT_EQ(std::vector<std::string>{}, entries(tmp)) << c.label;
        child::Ran fsck = image.fsck(pc.folder() + "/volume.img");
        EXPECT_EQ(0, fsck.status) << c.label << fsck.out;
    }
}

// The same by SIGKILL at moments spread over a run's first 40 ms, two
// pairs in turn: after every kill no temporary file is left and each
// startup file is whole, one pair's or the old one; a last run leaves both
// hidden and system.
TEST(ImageSafety, KillsAtAnyMomentLeaveNoFile) {
    ASSERT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1));
    TempPc pc;
    DiskImage image = c_floppy(pc);
    const std::string WIN_BAT = "@ECHO WIN\r\n", WIN_SYS = "FILES=40\r\n";
    image.put("ZELKA/WIN.BAT", WIN_BAT);
    image.put("ZELKA/WIN.SYS", WIN_SYS);
    for (const char* file : {"AUTOEXEC.BAT", "CONFIG.SYS"}) ASSERT_TRUE(image.set_attributes("+h +s", file));
    const std::string tmp = pc.folder() + "/tmp";
    ::mkdir(tmp.c_str(), 0777);
    const int TRIES = 40;
    for (int i = 0; i < TRIES; ++i) {
        const int ms = i * 37 % 41;
        RunOptions o = nobooting(image.path());
        o.args[0] = i % 2 == 0 ? "DOS" : "WIN";
        o.env = {{"TMPDIR", tmp}};
        o.while_running = [ms](pid_t pid) {
            ::usleep(static_cast<useconds_t>(ms) * 1000);
            ::kill(pid, SIGKILL);
        };
        run_zelka(pc, o);
        reap_orphans();
        const std::string at = "killed after " + std::to_string(ms) + " ms";
        EXPECT_EQ(std::vector<std::string>{}, entries(tmp)) << at;
        const std::string bat = image.read("AUTOEXEC.BAT"), sys = image.read("CONFIG.SYS");
        EXPECT_TRUE(bat == OLD_BAT || bat == BAT || bat == WIN_BAT) << at << ": " << bat;
        EXPECT_TRUE(sys == OLD_SYS || sys == SYS || sys == WIN_SYS) << at << ": " << sys;
    }
    RunOptions last = nobooting(image.path());
    last.env = {{"TMPDIR", tmp}};
    EXPECT_EQ(0, run_zelka(pc, last).status);
    EXPECT_EQ("ASH", image.attributes("AUTOEXEC.BAT"));
    EXPECT_EQ("ASH", image.attributes("CONFIG.SYS"));
    child::Ran fsck = image.fsck(pc.folder() + "/volume.img");
    EXPECT_EQ(0, fsck.status) << fsck.out;
}

// ---- Write-protected images, odd names -------------------------------------

// An image no one may write is a write-protected disk, even for root (whom
// mtools would let write it): its startup files are refused as read-only
// ones are, the image untouched; the pairs may come from one.
TEST(ImageSafety, AnImageNoOneMayWriteIsWriteProtected) {
    struct {
        const char* label;
        mode_t c_mode;
        bool pairs_on_a;  // the pair from an A: image of mode 0444
        int status;
        std::string output;
    } const cases[] = {
        {"C: of mode 0444", 0444, false, 99, PANEL + BAT_FAILS},
        {"C: of mode 0400", 0400, false, 99, PANEL + BAT_FAILS},
        {"C: of mode 0644, the pair on an A: of mode 0444", 0644, true, 0,
         expect::panel("NoBoot", "DOS", "A:\\") +
             expect::copy_ok("A:\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
             expect::copy_ok("A:\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size())) + expect::delay_line(0)},
    };
    for (const auto& c : cases) {
        TempPc pc;
        DiskImage image = c_floppy(pc);
        RunOptions o = nobooting(image.path());
        if (c.pairs_on_a) {
            DiskImage a = DiskImage::floppy(pc.folder() + "/a.img");
            a.put("DOS.BAT", BAT);
            a.put("DOS.SYS", SYS);
            ASSERT_EQ(0, ::chmod(a.path().c_str(), 0444));
            o.env = {{"ZELKA_A", a.path()}};
            o.bootdir = "A:\\";
        }
        const std::string before = read_host_file(image.path());
        ASSERT_EQ(0, ::chmod(image.path().c_str(), c.c_mode));
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(c.status, r.status) << c.label;
        EXPECT_EQ(expect::crlf(c.output), r.output) << c.label;
        if (c.status != 0) {
            EXPECT_TRUE(before == read_host_file(image.path())) << c.label << ": the image was changed";
        } else {
            EXPECT_EQ(BAT, image.read("AUTOEXEC.BAT")) << c.label;
        }
    }
}

// The image is named by any bytes a file name holds: mtools' own "@@"
// (its mark of an offset), blanks, a leading "-" (its mark of an option),
// letters beyond ASCII. Named relative to the working directory, C:.
TEST(ImageSafety, AnyImageNameReachesMtoolsWhole) {
    for (const char* name : {"a@@b.img", "two  blanks .img", "-i.img", "disque\xc3\xa9t\xc3\xa9.img"}) {
        TempPc pc;
        DiskImage made = c_floppy(pc, "plain.img");
        const std::string path = pc.host_path(name);
        ASSERT_EQ(0, ::rename(made.path().c_str(), path.c_str())) << name;
        RunResult r = run_zelka(pc, nobooting(name));
        EXPECT_EQ(0, r.status) << name;
        EXPECT_EQ(expect::crlf(installs("NoBoot", "C:\\ZELKA") + expect::delay_line(0)), r.output) << name;
        ASSERT_EQ(0, ::rename(path.c_str(), made.path().c_str())) << name;
        EXPECT_EQ(BAT, made.read("AUTOEXEC.BAT")) << name;
        EXPECT_EQ(SYS, made.read("CONFIG.SYS")) << name;
    }
}

// A source is read from an image only as whole as its entry lists it: an
// image cut inside the file (mcopy then copies out what there is and ends
// with 0), or an mcopy that delivers half the file and ends with 0, is a
// failed copy that changed nothing.
TEST(ImageSafety, ASourceCutShortIsNoCopy) {
    const std::string big(150000, 'B');
    struct {
        const char* label;
        bool cut_image;       // the image file ends inside DOS.BAT
        bool half_mcopy;      // mcopy copies half of the file out
    } const cases[] = {
        {"the image ends inside DOS.BAT", true, false},
        {"mcopy delivers half of DOS.BAT and ends with 0", false, true},
    };
    for (const auto& c : cases) {
        TempPc pc;
        DiskImage image = DiskImage::floppy(pc.folder() + "/c.img");
        image.put("AUTOEXEC.BAT", OLD_BAT);
        image.put("ZELKA/DOS.SYS", SYS);
        image.put("ZELKA/DOS.BAT", big);  // last: its clusters end the used part
        RunOptions o = nobooting(image.path());
        if (c.cut_image) ASSERT_EQ(0, ::truncate(image.path().c_str(), 100000));
        if (c.half_mcopy) {
            o.env = {{"PATH", stand_ins(pc, {{"mcopy", "\"$real\" \"$@\" || exit\n"
                                                       "case \" $* \" in *\" -n \"*) for last; do :; done; "
                                                       "truncate -s 75000 \"$last\" ;; esac\n"}})}};
        }
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(expect::crlf(PANEL + BAT_FAILS), r.output) << c.label;
        EXPECT_EQ(OLD_BAT, image.read("AUTOEXEC.BAT")) << c.label;
    }
}

// ---- The image drive's own checks ---------------------------------------------

// Any lock another program holds on the image keeps the run off it, a
// shared one too: a second run holds one while it works, and would write
// the same image at the same time.
TEST(ImageFaults, AnotherProgramsSharedLockKeepsTheRunOff) {
    enum Holder { OFD_SHARED, PROCESS_SHARED, SECOND_RUN };
    struct {
        const char* label;
        Holder holder;
    } const cases[] = {
        {"a shared open file description lock of the test", OFD_SHARED},
        {"a shared process lock of the test", PROCESS_SHARED},
        {"another zelka run, working on the image", SECOND_RUN},
    };
    for (const auto& c : cases) {
        TempPc pc, other;
        DiskImage image = c_floppy(pc);
        const std::string refusal = "zelka: the disk image " + image.path() +
                                    " (ZELKA_PC) is in use: another program holds a lock on it, as a running "
                                    "emulator does; end that program, then run zelka again\n";
        const std::string before = read_host_file(image.path());
        RunResult r;
        if (c.holder == SECOND_RUN) {
            // The first run holds on before its first change until the second has run.
            const std::string held = pc.folder() + "/held", go = pc.folder() + "/go";
            RunOptions first = nobooting(image.path());
            first.env = {{"PATH", stand_ins(pc, {{"mcopy", "case \" $* \" in *\" -o \"*) [ -e " + held + " ] || { : > " +
                                                               held + "; i=0; while [ ! -e " + go +
                                                               " ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done; } ;; "
                                                               "esac\nexec \"$real\" \"$@\"\n"}})}};
            first.while_running = [&](pid_t) {
                struct stat st;
                for (int i = 0; i < 1000 && ::stat(held.c_str(), &st) != 0; ++i) ::usleep(10000);
                r = run_zelka(other, nobooting(image.path()));
                std::ofstream(go) << "";
            };
            RunResult first_run = run_zelka(pc, first);
            EXPECT_EQ(0, first_run.status) << c.label;
            EXPECT_EQ(99, r.status) << c.label;
            EXPECT_EQ(refusal, r.output) << c.label;
            EXPECT_EQ(BAT, image.read("AUTOEXEC.BAT")) << c.label;  // the first run's
            continue;
        }
        const int fd = ::open(image.path().c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(0, ::fcntl(fd, c.holder == OFD_SHARED ? F_OFD_SETLK : F_SETLK, &lock)) << c.label;
        r = run_zelka(pc, nobooting(image.path()));
        ::close(fd);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(refusal, r.output) << c.label;
        EXPECT_TRUE(before == read_host_file(image.path())) << c.label << ": the image was changed";
    }
}

// TMPDIR a small tmpfs with room for the source's copy, and not for the new
// file's beside it (a file past the host's write buffer is written while
// the source is still open): the new file's writing fails, and nothing of
// it goes into the image.
TEST(ImageFaults, ANewFileWhoseWritingFailedIsNotStored) {
    TempPc pc;
    Tmpfs tmp(pc.folder() + "/tmp", "400k");
    if (!tmp.mounted()) GTEST_SKIP() << tmp.problem();
    const std::string big(300000, 'B');  // in 400 KiB, not with 256 KiB more
    DiskImage image = DiskImage::floppy(pc.folder() + "/c.img");
    image.put("ZELKA/DOS.BAT", big);
    image.put("ZELKA/DOS.SYS", SYS);
    image.put("AUTOEXEC.BAT", OLD_BAT);
    RunOptions o = nobooting(image.path());
    o.env = {{"TMPDIR", tmp.dir()}};
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(expect::crlf(PANEL + BAT_FAILS), r.output);
    EXPECT_EQ(OLD_BAT, image.read("AUTOEXEC.BAT"));
    child::Ran fsck = image.fsck(pc.folder() + "/volume.img");
    EXPECT_EQ(0, fsck.status) << fsck.out;
}

// A hard-disk image of FAT16 partitions of 16 MiB, in the MBR's slots in
// order (the image sparse): each given its own old AUTOEXEC.BAT.
struct Slot {
    unsigned long lba;
    bool active;
};
std::vector<DiskImage> partitioned(const std::string& path, const std::vector<Slot>& slots) {
    std::vector<DiskImage::Partition> partitions;
    for (const Slot& s : slots) partitions.push_back({s.lba, 32768, 0x06, s.active});
    std::vector<DiskImage> volumes = DiskImage::hard_disk(path, partitions);
    for (size_t i = 0; i < volumes.size(); ++i) {
        volumes[i].put("AUTOEXEC.BAT", "@ECHO PARTITION " + std::to_string(i + 1) + "\r\n");
    }
    return volumes;
}

// C: is the MBR's active FAT partition, wherever it lies: the second of
// two, or one past 4 GiB (LBA 8,388,608 and on, whose byte offset needs
// more than 32 bits). Only that partition is written.
TEST(ImageFaults, CIsTheActivePartitionWhereverItLies) {
    struct {
        const char* label;
        std::vector<Slot> slots;
        size_t c;  // the slot that is C:
    } const cases[] = {
        {"two FAT partitions, the second active", {{2048, false}, {2048 + 32768, true}}, 1},
        {"one FAT partition from LBA 8,388,608", {{8388608, true}}, 0},
        {"two FAT partitions, the first from LBA 8,388,608 and active", {{8388608, true}, {2048, false}}, 0},
    };
    for (const auto& c : cases) {
        TempPc pc;
        std::vector<DiskImage> volumes = partitioned(pc.folder() + "/hd.img", c.slots);
        ASSERT_EQ(c.slots.size(), volumes.size()) << c.label;
        dos_pair_on_d(pc);
        RunOptions o = nobooting(pc.folder() + "/hd.img");
        o.env = {{"ZELKA_C", pc.folder() + "/hd.img"}};
        o.zelka_pc = "";
        o.bootdir = "D:\\";
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(0, r.status) << c.label;
        EXPECT_EQ(expect::crlf(installs("NoBoot", "D:\\") + expect::delay_line(0)), r.output) << c.label;
        for (size_t i = 0; i < volumes.size(); ++i) {
            EXPECT_EQ(i == c.c ? BAT : "@ECHO PARTITION " + std::to_string(i + 1) + "\r\n",
                      volumes[i].read("AUTOEXEC.BAT"))
                << c.label << ", partition " << i + 1;
        }
    }
}

// Two images each hold an AUTOEXEC.BAT under the same inner path: the pair
// named AUTOEXEC on A: is another file than C:'s AUTOEXEC.BAT, and is copied.
TEST(ImageFaults, FilesOfTwoImagesUnderOnePathAreTwoFiles) {
    TempPc pc;
    DiskImage c = DiskImage::floppy(pc.folder() + "/c.img");
    c.put("AUTOEXEC.BAT", OLD_BAT);
    c.put("CONFIG.SYS", OLD_SYS);
    DiskImage a = DiskImage::floppy(pc.folder() + "/a.img");
    a.put("AUTOEXEC.BAT", BAT);
    a.put("AUTOEXEC.SYS", SYS);
    RunOptions o = nobooting(c.path());
    o.args[0] = "AUTOEXEC";
    o.env = {{"ZELKA_A", a.path()}};
    o.bootdir = "A:\\";
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "AUTOEXEC", "A:\\") +
                           expect::copy_ok("A:\\AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
                           expect::copy_ok("A:\\AUTOEXEC.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size())) +
                           expect::delay_line(0)),
              r.output);
    EXPECT_EQ(BAT, c.read("AUTOEXEC.BAT"));
    EXPECT_EQ(SYS, c.read("CONFIG.SYS"));
}

}  // namespace
