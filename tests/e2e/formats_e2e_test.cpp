// Whole runs of the Linux build on disk images of QEMU's other formats
// (qcow2, VHD, VDI, VMDK, ...): exported for the run by qemu-storage-daemon
// as a raw FUSE file, the same run as on a raw image; nothing mounted or
// running after it, however it ends; what a killed run leaves, cleared by
// the next one; and where the daemon or FUSE is missing, the refusal that
// names the format and the command that converts it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "disk_image.h"
#include "dos_pair.h"
#include "machine.h"
#include "pc_fixture.h"
#include "child.h"
#include "test_files.h"

namespace {

const long long PARTITION = 2048LL * 512;

std::string full_path(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) != nullptr ? buf : path;
}

// The FreeDOS-like hard disk of these runs, raw: the pair in C:\ZELKA and
// an old AUTOEXEC.BAT, a FAT16 partition from LBA 2048.
std::string raw_disk(const TempPc& pc) {
    DiskImage disk = DiskImage::hard_disk(pc.folder() + "/template.raw", 2048, 16, 0x06, true);
    disk.put("ZELKA/DOS.BAT", BAT);
    disk.put("ZELKA/DOS.SYS", SYS);
    disk.put("AUTOEXEC.BAT", "old\r\n");
    return disk.path();
}

// qemu-img convert from the raw image into `path`, with `options` (-O FORMAT ...).
void convert(const std::string& raw, const std::vector<std::string>& options, const std::string& path) {
    std::vector<std::string> argv = {"qemu-img", "convert", "-f", "raw"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(raw);
    argv.push_back(path);
    child::Ran r = mtools(argv);
    ASSERT_EQ(0, r.status) << path;
}

// The drive C: of an image of any format, read back through a raw copy.
DiskImage read_back(const TempPc& pc, const std::string& image) {
    const std::string raw = pc.folder() + "/back.raw";
    ::unlink(raw.c_str());
    child::Ran r = mtools({"qemu-img", "convert", "-O", "raw", image, raw});
    EXPECT_EQ(0, r.status) << image;
    return DiskImage::on(raw, PARTITION);
}

// Waits until no process holds a run's record any more (an mtools command
// that outlives a killed run finishes its copy first).
void wait_records_free(const std::string& tmpdir) {
    const std::string records = export_records(tmpdir);
    for (int i = 0; i < 1000; ++i) {
        bool held = false;
        if (DIR* d = ::opendir(records.c_str())) {
            while (struct dirent* e = ::readdir(d)) {
                if (e->d_name[0] == '.') continue;
                int fd = ::open((records + "/" + e->d_name + "/hold").c_str(), O_RDWR);
                if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) held = true;
                if (fd >= 0) ::close(fd);
            }
            ::closedir(d);
        }
        if (!held) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

RunOptions on_image(const TempPc& pc, const std::string& image, std::vector<std::string> args) {
    RunOptions o;
    o.args = std::move(args);
    o.zelka_pc = image;
    o.env = {{"TMPDIR", pc.folder()}};
    return o;
}

const std::string SWITCHED = expect::crlf(installs("NoBoot", "C:\\ZELKA") + expect::delay_line(0));

std::string left_line(const std::string& image) {
    return "zelka: a zelka run that was killed left the disk image " + full_path(image) +
           " open in qemu-storage-daemon; this run has closed it\n";
}

class Formats : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"qemu-img", "qemu-storage-daemon", "mformat", "fsck.fat"}) {
            if (!testfiles::on_path(tool)) GTEST_SKIP() << tool << " is not installed (bash scripts/deps.sh)";
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse to open";
    }
};

// Each format QEMU writes, in a file whose name tells nothing (and a raw
// image named as a qcow2): the run writes what it writes on a raw image,
// the image holds the pair afterwards, its volume is clean, and nothing
// of the export is left.
TEST_F(Formats, EachFormatSwitchesAsARawImageDoes) {
    struct {
        const char* label;
        std::vector<std::string> convert;
        const char* file;
    } const cases[] = {
        {"qcow2", {"-O", "qcow2"}, "c.disk"},
        {"QCOW (version 1)", {"-O", "qcow"}, "c.disk"},
        {"dynamic VHD", {"-O", "vpc"}, "c.disk"},
        {"fixed VHD (raw, with a footer)", {"-O", "vpc", "-o", "subformat=fixed"}, "c.disk"},
        {"VDI", {"-O", "vdi"}, "c.disk"},
        {"VMDK", {"-O", "vmdk"}, "c.disk"},
        {"VHDX", {"-O", "vhdx"}, "c.disk"},
        {"QED", {"-O", "qed"}, "c.disk"},
        {"a qcow2 named .img", {"-O", "qcow2"}, "c.img"},
        {"a raw image named .qcow2", {"-O", "raw"}, "c.qcow2"},
    };
    for (const auto& k : cases) {
        TempPc pc;
        const std::string image = pc.folder() + "/" + k.file;
        convert(raw_disk(pc), k.convert, image);
        RunResult r = run_zelka(pc, on_image(pc, image, {"DOS", "/NOBOOT", "/DELAY=0"}));
        EXPECT_EQ(0, r.status) << k.label;
        EXPECT_EQ(SWITCHED, r.output) << k.label;
        EXPECT_EQ("", export_leftovers(pc.folder())) << k.label;
        DiskImage back = read_back(pc, image);
        EXPECT_EQ(BAT, back.read("AUTOEXEC.BAT")) << k.label;
        EXPECT_EQ(SYS, back.read("CONFIG.SYS")) << k.label;
        child::Ran fsck = back.fsck(pc.folder() + "/volume.img");
        EXPECT_EQ(0, fsck.status) << k.label << "\n" << fsck.out;
    }
}

// Where the export cannot be made, one line names the format, what is
// missing and the command that makes a raw image; that command, pasted,
// makes an image the run then switches. Nothing is changed before.
TEST_F(Formats, WithoutTheDaemonOrFuseTheRefusalNamesTheFormatAndTheConversion) {
    TempPc pc;
    const std::string raw = raw_disk(pc);
    const std::string bin = pc.folder() + "/bin";
    ::mkdir(bin.c_str(), 0777);
    for (const char* tool : {"mdir", "mcopy", "minfo", "mattrib"}) {
        ASSERT_EQ(0, ::symlink(testfiles::find_on_path(tool).c_str(), (bin + "/" + tool).c_str())) << tool;
    }
    struct {
        const char* label;
        std::vector<std::string> convert;
        const char* file;
        const char* format;
        const char* driver;
        const char* raw_name;
        bool no_fuse;  // else no daemon on PATH
    } const cases[] = {
        {"qcow2, no daemon", {"-O", "qcow2"}, "c.qcow2", "qcow2", "qcow2", "c.img", false},
        {"dynamic VHD with a blank in its name, no daemon", {"-O", "vpc"}, "my c.vhd", "dynamic VHD", "vpc", "'my c.img'", false},
        {"VDI named .img, no daemon", {"-O", "vdi"}, "c.img", "VDI", "vdi", "c-raw.img", false},
        {"VMDK, no FUSE", {"-O", "vmdk"}, "c.vmdk", "VMDK", "vmdk", "c.img", true},
    };
    for (const auto& k : cases) {
        const std::string image = pc.folder() + "/" + k.file;
        convert(raw, k.convert, image);
        const std::string before = read_host_file(image);
        RunResult r;
        if (k.no_fuse) {
            // A mount namespace of its own, where /dev holds nothing.
            if (::geteuid() != 0 || !testfiles::on_path("unshare")) GTEST_SKIP() << "hiding /dev/fuse needs root and unshare";
            const std::string out = pc.folder() + "/out.txt";
            const std::string cmd = "cd '" + pc.folder() + "' && unshare -m sh -c 'mount -t tmpfs none /dev && ZELKA_PC=\"$0\" exec \"$1\" DOS /NOBOOT /DELAY=0' '" +
                                    image + "' " + ZELKA_BINARY + " > " + out + " 2>&1; echo $?";
            r.status = std::stoi(testfiles::command_output(cmd));
            r.output = read_host_file(out);
        } else {
            RunOptions o = on_image(pc, image, {"DOS", "/NOBOOT", "/DELAY=0"});
            o.env.push_back({"PATH", bin});
            r = run_zelka(pc, o);
        }
        const std::string missing = k.no_fuse ? "FUSE is not available (no /dev/fuse that this user can open)"
                                              : "qemu-storage-daemon is not installed (Debian: qemu-system-common)";
        const std::string quoted = std::string(k.file).find(' ') != std::string::npos ? "'" + image + "'" : image;
        const std::string command = std::string("qemu-img convert -f ") + k.driver + " -O raw " + quoted + " " +
                                    (k.raw_name[0] == '\'' ? "'" + pc.folder() + "/" + (k.raw_name + 1) : pc.folder() + "/" + k.raw_name);
        EXPECT_EQ(99, r.status) << k.label;
        EXPECT_EQ("zelka: the disk image " + image + " (ZELKA_PC) is a " + k.format +
                      " image, which zelka opens through QEMU's qemu-storage-daemon as a FUSE file, and " + missing +
                      "; or make a raw image of it and give that to the emulator and to zelka: " + command + "\n",
                  r.output)
            << k.label;
        EXPECT_EQ(before, read_host_file(image)) << k.label;
        EXPECT_EQ("", export_leftovers(pc.folder())) << k.label;
        // The command as printed, then the run on what it made.
        testfiles::command_output("cd '" + pc.folder() + "' && " + command);
        const std::string made = pc.folder() + "/" + (k.raw_name[0] == '\'' ? std::string(k.raw_name + 1, strlen(k.raw_name) - 2) : k.raw_name);
        RunResult again = run_zelka(pc, on_image(pc, made, {"DOS", "/NOBOOT", "/DELAY=0"}));
        EXPECT_EQ(SWITCHED, again.output) << k.label;
        EXPECT_EQ(BAT, DiskImage::on(made, PARTITION).read("AUTOEXEC.BAT")) << k.label;
        ::unlink(made.c_str());
    }
}

// Where the folder of its records is not this user's alone, the refusal
// names where it looked: TMPDIR when that is set, /tmp when it is unset or
// empty. Run in a mount namespace of its own on a /tmp of its own.
TEST_F(Formats, WithNoRecordsFolderOfItsOwnTheRefusalNamesWhereItLooked) {
    if (::geteuid() != 0 || !testfiles::on_path("unshare")) GTEST_SKIP() << "a /tmp of its own needs root and unshare";
    TempPc pc;
    const std::string image = pc.folder() + "/c.qcow2";
    convert(raw_disk(pc), {"-O", "qcow2"}, image);
    const struct {
        const char* env;  // env(1)'s arguments for TMPDIR
        const char* named;
    } cases[] = {{"TMPDIR=/tmp/t", "TMPDIR"}, {"TMPDIR=", "/tmp"}, {"-u TMPDIR", "/tmp"}};
    for (const auto& k : cases) {
        const std::string out = pc.folder() + "/out.txt";
        // The image and the program are reached through descriptors opened
        // before the mount hides them (a build tree may be under /tmp).
        const std::string cmd =
            "unshare -m sh -c 'exec 3<\"$0\" 4<\"$2\"; mount -t tmpfs none /tmp && mkdir -m 777 /tmp/zelka-$(id -u) /tmp/t && "
            "mkdir -m 777 /tmp/t/zelka-$(id -u) && cat <&3 >/tmp/c.qcow2 && "
            "exec env $1 ZELKA_PC=/tmp/c.qcow2 /proc/self/fd/4 DOS /NOBOOT /DELAY=0' '" +
            image + "' '" + k.env + "' " + ZELKA_BINARY + " > " + out + " 2>&1; echo $?";
        EXPECT_EQ("99\n", testfiles::command_output(cmd)) << k.env;
        EXPECT_EQ(std::string("zelka: qemu-storage-daemon cannot open the qcow2 disk image /tmp/c.qcow2 (ZELKA_PC): no "
                              "folder of this user's alone for its mount point in ") +
                      k.named + "\n",
                  read_host_file(out))
            << k.env;
    }
}

// An image the daemon cannot open is refused with the daemon's own reason;
// one that another program holds (here a daemon of the test's) with the
// same line as a raw image held by a running emulator.
TEST_F(Formats, ImagesTheDaemonCannotOpenOrThatAreHeld) {
    TempPc pc;
    // A qcow2 header over nothing: QEMU's reason, as its daemon gives it.
    std::string bad = std::string("QFI\xfb\0\0\0\3", 8) + std::string(4096, '\x55');
    const std::string broken = pc.folder() + "/broken.qcow2";
    testfiles::spit(broken, bad);
    const std::string reason = testfiles::command_output(
        "qemu-storage-daemon --blockdev driver=file,node-name=f,filename=" + broken +
        " --blockdev driver=qcow2,node-name=d,file=f 2>&1 | sed -n '1s/^[^:]*: [^:]*: //p'");
    ASSERT_NE("", reason);
    RunResult r = run_zelka(pc, on_image(pc, broken, {"DOS", "/NOBOOT", "/DELAY=0"}));
    EXPECT_EQ(99, r.status);
    EXPECT_EQ("zelka: qemu-storage-daemon cannot open the qcow2 disk image " + broken + " (ZELKA_PC): " + reason, r.output);
    EXPECT_EQ("", export_leftovers(pc.folder()));

    const std::string image = pc.folder() + "/c.qcow2";
    convert(raw_disk(pc), {"-O", "qcow2"}, image);
    const std::string before = read_host_file(image);
    const std::string held = pc.folder() + "/held.raw";
    testfiles::spit(held, "");
    pid_t other = testfiles::spawn({"qemu-storage-daemon", "--blockdev", "driver=file,node-name=f,filename=" + image,
                                    "--blockdev", "driver=qcow2,node-name=d,file=f", "--export",
                                    "type=fuse,id=e,node-name=d,mountpoint=" + held + ",writable=on"},
                                   "/dev/null", pc.folder());
    ASSERT_LT(0, other);
    struct stat a, b;
    for (int i = 0; i < 500; ++i) {
        if (::stat(held.c_str(), &a) == 0 && ::stat(pc.folder().c_str(), &b) == 0 && a.st_dev != b.st_dev) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r = run_zelka(pc, on_image(pc, image, {"DOS", "/NOBOOT", "/DELAY=0"}));
    ::kill(other, SIGTERM);
    ::waitpid(other, nullptr, 0);
    EXPECT_EQ(99, r.status);
    EXPECT_EQ("zelka: the disk image " + image +
                  " (ZELKA_PC) is in use: another program holds a lock on it, as a running emulator does; "
                  "end that program, then run zelka again\n",
              r.output);
    EXPECT_EQ(before, read_host_file(image));
    EXPECT_EQ("", export_leftovers(pc.folder()));
}

// The run's daemon holds the image as QEMU does: another daemon started
// during the run's wait, to write it, finds it locked and gives up.
TEST_F(Formats, AWriterStartedDuringTheRunFindsTheImageInUse) {
    TempPc pc;
    const std::string image = pc.folder() + "/c.vmdk";
    convert(raw_disk(pc), {"-O", "vmdk"}, image);
    RunOptions o = on_image(pc, image, {"DOS", "/NOBOOT", "/DELAY=2000"});
    o.merged = false;
    child::Ran other;
    o.while_running = [&](pid_t) {
        const std::string out = pc.folder() + "/stdout.txt";
        for (int i = 0; i < 500 && read_host_file(out).find("Boot Delay Time") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string held = pc.folder() + "/other.raw";
        testfiles::spit(held, "");
        other = child::run({{"timeout", "10", "qemu-storage-daemon", "--blockdev", "driver=file,node-name=f,filename=" + image,
                             "--blockdev", "driver=vmdk,node-name=d,file=f", "--export",
                             "type=fuse,id=e,node-name=d,mountpoint=" + held + ",writable=on"}},
                           true);
    };
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(1, other.status) << other.out;
    EXPECT_NE(std::string::npos, other.out.find("\"write\" lock")) << other.out;
    EXPECT_EQ("", export_leftovers(pc.folder()));
}

// Two letters on one qcow2 file are one export: C: holds the startup
// files, A: the pairs, the same volume.
TEST_F(Formats, TwoLettersOnOneImageShareItsExport) {
    TempPc pc;
    const std::string image = pc.folder() + "/c.qcow2";
    convert(raw_disk(pc), {"-O", "qcow2"}, image);
    RunOptions o = on_image(pc, image, {"DOS", "/NOBOOT", "/DELAY=0"});
    o.bootdir = "A:\\ZELKA";
    o.env.push_back({"ZELKA_A", image});
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(expect::crlf(installs("NoBoot", "A:\\ZELKA") + expect::delay_line(0)), r.output);
    EXPECT_EQ(BAT, read_back(pc, image).read("AUTOEXEC.BAT"));
    EXPECT_EQ("", export_leftovers(pc.folder()));
}

// Ctrl-C, a SIGTERM or a hang-up at any moment of a run on a qcow2 image,
// sent to the run's process group as a terminal sends it: when the run has
// ended, nothing is mounted or running, and each startup file is the old
// one or the new one, whole, on a clean volume.
TEST_F(Formats, ABreakAtAnyMomentLeavesNothingMountedOrRunning) {
    TempPc pc;
    const std::string raw = raw_disk(pc);
    const std::string image = pc.folder() + "/c.qcow2";
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (int after_ms : {0, 3, 8, 15, 25, 40, 60, 100, 300}) {
            const std::string label = std::string(strsignal(sig)) + " after " + std::to_string(after_ms) + " ms";
            ::unlink(image.c_str());
            convert(raw, {"-O", "qcow2"}, image);
            RunOptions o = on_image(pc, image, {"DOS", "/NOBOOT", "/DELAY=1000"});
            bool sent = false;
            o.while_running = [&](pid_t pid) {
                std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
                sent = ::kill(-pid, sig) == 0;  // none before the run has its group
            };
            RunResult r = run_zelka(pc, o);
            EXPECT_TRUE(sent ? r.status == 99 || r.status == 128 + sig : r.status == 0) << label << ": " << r.status;
            EXPECT_EQ("", export_leftovers(pc.folder())) << label;
            DiskImage back = read_back(pc, image);
            const std::string autoexec = back.read("AUTOEXEC.BAT");
            EXPECT_TRUE(autoexec == "old\r\n" || autoexec == BAT) << label << ": " << autoexec;
            EXPECT_EQ(0, back.fsck(pc.folder() + "/volume.img").status) << label;
            EXPECT_EQ(0, mtools({"qemu-img", "check", image}).status) << label;
        }
    }
}

// SIGKILL at any moment of a run, of the run alone or of its daemon too:
// the next run clears what is left, says so in one line when there was
// anything, and switches the image; afterwards nothing is left, the
// volume is clean, and QEMU's check of the image finds no error (leaked
// clusters, which a cut write may leave, are no error).
TEST_F(Formats, WhatASigkillLeavesTheNextRunClearsAndSaysSo) {
    TempPc pc;
    const std::string raw = raw_disk(pc);
    const std::string image = pc.folder() + "/c.qcow2";
    const std::string records = export_records(pc.folder());
    int cleared = 0;
    for (bool daemon_too : {false, true}) {
        for (int after_ms : {0, 5, 10, 20, 30, 45, 60, 80, 120, 250}) {
            const std::string label = std::string(daemon_too ? "the run and its daemon" : "the run") + " killed after " +
                                      std::to_string(after_ms) + " ms";
            ::unlink(image.c_str());
            convert(raw, {"-O", "qcow2"}, image);
            RunOptions o = on_image(pc, image, {"DOS", "/NOBOOT", "/DELAY=1000"});
            o.while_running = [&](pid_t pid) {
                std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
                ::kill(pid, SIGKILL);
                if (!daemon_too) return;
                if (DIR* d = ::opendir(records.c_str())) {
                    while (struct dirent* e = ::readdir(d)) {
                        if (e->d_name[0] == '.') continue;
                        const long daemon = std::atol(read_host_file(records + "/" + e->d_name + "/daemon").c_str());
                        if (daemon > 1) ::kill(static_cast<pid_t>(daemon), SIGKILL);
                    }
                    ::closedir(d);
                }
            };
            RunResult killed = run_zelka(pc, o);
            EXPECT_EQ(128 + SIGKILL, killed.status) << label;
            wait_records_free(pc.folder());
            const std::string left = export_leftovers(pc.folder());
            const bool anything = left.find("mount ") != std::string::npos || left.find("daemon ") != std::string::npos;
            RunResult next = run_zelka(pc, on_image(pc, image, {"DOS", "/NOBOOT", "/DELAY=0"}));
            EXPECT_EQ(0, next.status) << label;
            // A daemon the killed run had just started may come up after the look above.
            const bool said = next.output == left_line(image) + SWITCHED;
            EXPECT_TRUE(said || (!anything && next.output == SWITCHED)) << label << "\n" << left << next.output;
            cleared += said;
            EXPECT_EQ("", export_leftovers(pc.folder())) << label;
            const int check = mtools({"qemu-img", "check", image}).status;
            EXPECT_TRUE(check == 0 || check == 3) << label << ": qemu-img check " << check;
            DiskImage back = read_back(pc, image);
            EXPECT_EQ(BAT, back.read("AUTOEXEC.BAT")) << label;
            EXPECT_EQ(0, back.fsck(pc.folder() + "/volume.img").status) << label;
        }
    }
    // The loop reached runs that leave a daemon or a mount behind.
    EXPECT_LT(0, cleared);
}

}  // namespace
