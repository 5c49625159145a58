// The Linux zelka on the disk image an emulator boots: it switches the pair
// inside a FreeDOS disk, which then boots in QEMU with the new pair; and it
// leaves alone an image that a running QEMU holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "boot_harness.h"
#include "boot_tools.h"
#include "cases.h"
#include "disk_image.h"
#include "dos_source.h"
#include "machine.h"
#include "pc_fixture.h"
#include "test_files.h"

namespace {

// Every file of the drive as read back into folder, by its path there.
std::map<std::string, std::string> files_under(const std::string& folder) {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        all[e.path().string().substr(folder.size())] = s.str();
    }
    return all;
}

std::string after_folder(const BootDisk& disk) { return disk.image().substr(0, disk.image().rfind('/')) + "/after"; }

// A QEMU started in `dir`, held before its first instruction (-S), with the
// image as its floppy drive and its output into `log`; its pid, or -1.
pid_t start_qemu_on(const DiskImage& image, const std::string& log, const std::string& dir) {
    return testfiles::spawn({"qemu-system-i386", "-nodefaults", "-display", "none", "-S", "-drive",
                             "file=" + image.path() + ",format=raw,if=floppy"},
                            log, dir);
}

class ImageOnQemu : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing = emulator_missing(Emulator::Qemu);
        if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    }
};

// The switch on the real thing: zelka NEW on the image, then the image's
// own boot shows NEW's marker driver; fsck.fat finds the volume clean and
// no other file of the image has changed.
TEST_F(ImageOnQemu, TheLinuxZelkaSwitchesTheDiskAndItBootsWithTheNewPair) {
    BootDisk disk;
    put_boot_tools(disk);
    disk.put_text("CONFIG.SYS", "DEVICE=C:\\CFGMARK.SYS OLD\nFILES=20\n");
    disk.put_text("AUTOEXEC.BAT", "@ECHO OFF\nC:\\CFGSHOW old pair>> C:\\LOG.TXT\nC:\\POWEROFF\n");
    const std::string bat = expect::crlf("@ECHO OFF\nC:\\CFGSHOW booted with pair>> C:\\LOG.TXT\nC:\\POWEROFF\n");
    const std::string sys = expect::crlf("DEVICE=C:\\CFGMARK.SYS NEW\nFILES=20\n");
    disk.put_bytes("ZELKA/NEW.BAT", bat);
    disk.put_bytes("ZELKA/NEW.SYS", sys);
    ASSERT_EQ("", disk.build());
    ASSERT_EQ("", disk.extract());
    std::map<std::string, std::string> before = files_under(after_folder(disk));

    TempPc pc;
    RunOptions o;
    o.args = {"NEW", "/DELAY=0"};
    o.zelka_pc = disk.image();
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(expect::crlf(expect::panel("Warm", "NEW", "C:\\ZELKA") +
                           expect::copy_ok("C:\\ZELKA\\NEW.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(bat.size())) +
                           expect::copy_ok("C:\\ZELKA\\NEW.SYS", "C:\\CONFIG.SYS", static_cast<long>(sys.size())) +
                           expect::delay_line(0) + "WARM Booting\n") +
                  IMAGE_NO_RESTART,
              r.output);

    ASSERT_EQ("", disk.extract());
    std::map<std::string, std::string> after = files_under(after_folder(disk));
    std::map<std::string, std::string> expected = before;
    expected["/AUTOEXEC.BAT"] = bat;
    expected["/CONFIG.SYS"] = sys;
    EXPECT_EQ(expected, after);
    const DiskLayout layout = read_layout(disk.image());
    ASSERT_EQ("", layout.problem);
    child::Ran fsck = DiskImage::on(disk.image(), layout.partition_offset).fsck(pc.folder() + "/partition.img");
    EXPECT_EQ(0, fsck.status) << fsck.out;

    BootOutcome b = boot(Emulator::Qemu, disk);
    ASSERT_EQ("", b.problem) << b.log;
    ASSERT_EQ("", disk.extract());
    EXPECT_EQ(expect::crlf("booted with pair NEW\n"), disk.read("LOG.TXT"));
    EXPECT_TRUE(b.reset_flags.empty());
}

// The same switch on the disk in each format the emulators keep it in:
// zelka on a qcow2, a dynamic and a fixed VHD, a VDI and a VMDK, each then
// booted by QEMU's own driver for it (vpc for both VHDs), and each boot
// shows NEW's marker driver. The files are read back through a raw copy.
TEST_F(ImageOnQemu, EachFormatSwitchedByTheLinuxZelkaBootsWithTheNewPair) {
    for (const char* tool : {"qemu-img", "qemu-storage-daemon"}) {
        if (testfiles::command_output(std::string("command -v ") + tool).empty()) {
            GTEST_SKIP() << tool << " is not installed (bash scripts/deps.sh boot)";
        }
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse to open";
    struct Format {
        const char* label;
        const char* driver;  // QEMU's, for the boot
        std::vector<std::string> convert;
        const char* file;
    } const formats[] = {
        {"qcow2", "qcow2", {"-O", "qcow2"}, "c.qcow2"},
        {"dynamic VHD", "vpc", {"-O", "vpc"}, "c.vhd"},
        {"fixed VHD", "vpc", {"-O", "vpc", "-o", "subformat=fixed"}, "fixed.vhd"},
        {"VDI", "vdi", {"-O", "vdi"}, "c.vdi"},
        {"VMDK", "vmdk", {"-O", "vmdk"}, "c.vmdk"},
    };
    const std::string bat = expect::crlf("@ECHO OFF\nC:\\CFGSHOW booted with pair>> C:\\LOG.TXT\nC:\\POWEROFF\n");
    const std::string sys = expect::crlf("DEVICE=C:\\CFGMARK.SYS NEW\nFILES=20\n");
    std::vector<std::unique_ptr<BootDisk>> disks;
    std::vector<BootJob> jobs;
    TempPc pc;
    for (const Format& f : formats) {
        disks.push_back(std::make_unique<BootDisk>());
        BootDisk& disk = *disks.back();
        put_boot_tools(disk);
        disk.put_text("CONFIG.SYS", "DEVICE=C:\\CFGMARK.SYS OLD\nFILES=20\n");
        disk.put_text("AUTOEXEC.BAT", "@ECHO OFF\nC:\\CFGSHOW old pair>> C:\\LOG.TXT\nC:\\POWEROFF\n");
        disk.put_bytes("ZELKA/NEW.BAT", bat);
        disk.put_bytes("ZELKA/NEW.SYS", sys);
        ASSERT_EQ("", disk.build()) << f.label;
        const std::string image = disk.folder() + "/" + f.file;
        std::vector<std::string> convert = {"qemu-img", "convert", "-f", "raw"};
        convert.insert(convert.end(), f.convert.begin(), f.convert.end());
        convert.push_back(disk.image());
        convert.push_back(image);
        ASSERT_EQ(0, mtools(convert).status) << f.label;

        RunOptions o;
        o.args = {"NEW", "/DELAY=0"};
        o.zelka_pc = image;
        o.env = {{"TMPDIR", pc.folder()}};
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(0, r.status) << f.label;
        EXPECT_EQ(expect::crlf(expect::panel("Warm", "NEW", "C:\\ZELKA") +
                               expect::copy_ok("C:\\ZELKA\\NEW.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(bat.size())) +
                               expect::copy_ok("C:\\ZELKA\\NEW.SYS", "C:\\CONFIG.SYS", static_cast<long>(sys.size())) +
                               expect::delay_line(0) + "WARM Booting\n") +
                      IMAGE_NO_RESTART,
                  r.output)
            << f.label;
        BootOptions b;
        b.c_file = image;
        b.c_format = f.driver;
        jobs.push_back({Emulator::Qemu, &disk, b, {}});
    }
    boot_together(jobs);
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Format& f = formats[i];
        BootDisk& disk = *disks[i];
        ASSERT_EQ("", jobs[i].outcome.problem) << f.label << "\n" << jobs[i].outcome.log;
        // The disk's raw image, again, from what the boot left in the other format.
        ASSERT_EQ(0, mtools({"qemu-img", "convert", "-f", f.driver, "-O", "raw", jobs[i].options.c_file, disk.image()}).status)
            << f.label;
        ASSERT_EQ("", disk.extract()) << f.label;
        EXPECT_EQ(expect::crlf("booted with pair NEW\n"), disk.read("LOG.TXT")) << f.label;
        EXPECT_TRUE(jobs[i].outcome.reset_flags.empty()) << f.label;
    }
}

// QEMU locks the drive files of a running machine; zelka refuses such an
// image before it shows or changes anything.
TEST_F(ImageOnQemu, AnImageThatARunningQemuHoldsIsRefused) {
    TempPc pc;
    DiskImage image = DiskImage::floppy(pc.folder() + "/c.img");
    image.put("ZELKA/DOS.BAT", "@ECHO OFF\r\n");
    image.put("ZELKA/DOS.SYS", "FILES=30\r\n");
    image.put("CONFIG.SYS", "FILES=10\r\n");
    const std::string bytes_before = read_host_file(image.path());

    pid_t qemu = start_qemu_on(image, "/dev/null", pc.folder());
    ASSERT_LE(0, qemu);
    // Until QEMU holds its lock (it takes it as it opens the drive).
    bool locked = false;
    for (int i = 0; i < 500 && !locked; ++i) {
        int fd = ::open(image.path().c_str(), O_RDONLY);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        locked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        ::close(fd);
        if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    RunResult r;
    if (locked) {
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        o.zelka_pc = image.path();
        r = run_zelka(pc, o);
    }
    child::stop(qemu);
    ASSERT_TRUE(locked) << "QEMU did not lock its drive file";
    EXPECT_EQ(99, r.status);
    EXPECT_EQ("zelka: the disk image " + image.path() +
                  " (ZELKA_PC) is in use: another program holds a lock on it, as a running emulator does; "
                  "end that program, then run zelka again\n",
              r.output);
    EXPECT_EQ(bytes_before, read_host_file(image.path()));
}

// The run holds the image as QEMU would: a QEMU started on it meanwhile
// (here during the run's wait) finds it in use and does not boot it.
TEST_F(ImageOnQemu, AQemuStartedDuringARunFindsTheImageInUse) {
    TempPc pc;
    DiskImage image = DiskImage::floppy(pc.folder() + "/c.img");
    image.put("ZELKA/DOS.BAT", "@ECHO OFF\r\n");
    image.put("ZELKA/DOS.SYS", "FILES=30\r\n");
    int qemu_status = -1;
    std::string qemu_log;
    RunOptions o;
    o.args = {"DOS", "/NOBOOT", "/DELAY=3000"};
    o.zelka_pc = image.path();
    o.while_running = [&](pid_t) {
        const std::string out = pc.folder() + "/stdout.txt";
        for (int i = 0; i < 300 && read_host_file(out).find("Boot Delay Time") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string log = pc.folder() + "/qemu.log";
        pid_t qemu = start_qemu_on(image, log, pc.folder());
        // It gives up at once; one still running after two seconds booted the image.
        if (!child::wait_for(qemu, 2, &qemu_status)) {
            qemu_status = -1;
            child::stop(qemu);
        }
        qemu_log = read_host_file(log);
    };
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(1, qemu_status) << qemu_log;
    EXPECT_NE(std::string::npos, qemu_log.find("lock")) << qemu_log;
}

}  // namespace
