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
#include <iterator>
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

using testfiles::slurp;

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

// The pair NEW, whose boot writes its marker driver's line into LOG.TXT.
const std::string NEW_BAT = expect::crlf("@ECHO OFF\nC:\\CFGSHOW booted with pair>> C:\\LOG.TXT\nC:\\POWEROFF\n");
const std::string NEW_SYS = expect::crlf("DEVICE=C:\\CFGMARK.SYS NEW\nFILES=20\n");

// A boot disk with an old pair of its own installed and NEW in C:\ZELKA.
void lay_out_old_and_new(BootDisk& disk) {
    put_boot_tools(disk);
    disk.put_text("CONFIG.SYS", "DEVICE=C:\\CFGMARK.SYS OLD\nFILES=20\n");
    disk.put_text("AUTOEXEC.BAT", "@ECHO OFF\nC:\\CFGSHOW old pair>> C:\\LOG.TXT\nC:\\POWEROFF\n");
    disk.put_bytes("ZELKA/NEW.BAT", NEW_BAT);
    disk.put_bytes("ZELKA/NEW.SYS", NEW_SYS);
}

// What `zelka NEW /DELAY=0` writes on an image.
std::string switched_to_new() {
    return expect::crlf(expect::panel("Warm", "NEW", "C:\\ZELKA") +
                        expect::copy_ok("C:\\ZELKA\\NEW.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(NEW_BAT.size())) +
                        expect::copy_ok("C:\\ZELKA\\NEW.SYS", "C:\\CONFIG.SYS", static_cast<long>(NEW_SYS.size())) +
                        expect::delay_line(0) + "WARM Booting\n") +
           IMAGE_NO_RESTART;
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
    lay_out_old_and_new(disk);
    ASSERT_EQ("", disk.build());
    ASSERT_EQ("", disk.extract());
    std::map<std::string, std::string> before = files_under(after_folder(disk));

    TempPc pc;
    RunOptions o;
    o.args = {"NEW", "/DELAY=0"};
    o.zelka_pc = disk.image();
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(switched_to_new(), r.output);

    ASSERT_EQ("", disk.extract());
    std::map<std::string, std::string> after = files_under(after_folder(disk));
    std::map<std::string, std::string> expected = before;
    expected["/AUTOEXEC.BAT"] = NEW_BAT;
    expected["/CONFIG.SYS"] = NEW_SYS;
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
        if (!testfiles::on_path(tool)) {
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
    std::vector<std::unique_ptr<BootDisk>> disks;
    std::vector<BootJob> jobs;
    TempPc pc;
    for (const Format& f : formats) {
        disks.push_back(std::make_unique<BootDisk>());
        BootDisk& disk = *disks.back();
        lay_out_old_and_new(disk);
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
        EXPECT_EQ(switched_to_new(), r.output) << f.label;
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

namespace {

// README.md's recipe for a disk image: the first block of commands under
// its heading "On a disk image", a command a line.
std::vector<std::string> readme_image_recipe(const std::string& readme) {
    std::vector<std::string> lines;
    std::istringstream in(readme);
    std::string line;
    bool in_section = false, in_block = false;
    while (std::getline(in, line)) {
        if (line.compare(0, 3, "## ") == 0 || line.compare(0, 4, "### ") == 0) {
            if (in_section && !lines.empty()) break;
            in_section = line == "### On a disk image";
            continue;
        }
        if (!in_section || line.compare(0, 3, "```") != 0) {
            if (in_section && in_block && !line.empty()) lines.push_back(line);
            continue;
        }
        if (in_block) break;
        in_block = true;
    }
    return lines;
}

struct ImageLayout {
    std::string label;
    std::string config_name, config, batch_name, batch;
    std::string format = "raw";  // QEMU's name of the image's format
};

std::string last_screen(const BootOutcome& o) { return o.screens.empty() ? "" : o.screens.back(); }

}  // namespace

// The recipe of README.md, typed as it stands in a folder laid out as the
// source tree (build/zelka, scripts/, samples/) on the user's image
// freedos.img: as FreeDOS 1.3 installs it (FDCONFIG.SYS, whose SHELL line
// starts FDAUTO.BAT, and neither CONFIG.SYS nor AUTOEXEC.BAT) and with a
// classic CONFIG.SYS and AUTOEXEC.BAT, and the FreeDOS one as a qcow2 (its
// name tells nothing: zelka and the script go by the header). Its QEMU line is where the user looks
// at the boot: the image as it stands then is booted here, to its prompt,
// and its screen shows the new pair's line; at the end the image boots as
// it was installed, with its own files back where they were.
TEST_F(ImageOnQemu, ReadmesRecipeSwitchesTheImageToAPairOfItsOwnAndBack) {
    const std::string fdconfig =
        "!LASTDRIVE=Z\n!FILES=40\nSHELL=C:\\FREEDOS\\BIN\\COMMAND.COM C:\\FREEDOS\\BIN /E:1024 /P=C:\\FDAUTO.BAT\n";
    const std::string fdauto = "@ECHO OFF\nSET DOSDIR=C:\\FREEDOS\nPATH C:\\FREEDOS\\BIN\nECHO Started as installed.\n";
    const ImageLayout layouts[] = {
        {"FreeDOS 1.3", "FDCONFIG.SYS", fdconfig, "FDAUTO.BAT", fdauto},
        {"classic", "CONFIG.SYS", "FILES=40\nBUFFERS=20\n", "AUTOEXEC.BAT",
         "@ECHO OFF\nPATH C:\\DOS\nECHO Started as installed.\n"},
        {"FreeDOS 1.3 as qcow2", "FDCONFIG.SYS", fdconfig, "FDAUTO.BAT", fdauto, "qcow2"},
    };
    // On a DOS disk of the user's, the classic layout alone: only FreeDOS reads FDCONFIG.SYS.
    // The qcow2 row, last, where QEMU's tools and FUSE are there to open it.
    const bool qcow2 =
        testfiles::on_path("qemu-img") && testfiles::on_path("qemu-storage-daemon") && ::access("/dev/fuse", R_OK | W_OK) == 0;
    const size_t rows = !user_boot_disk().empty() ? 1 : qcow2 ? std::size(layouts) : std::size(layouts) - 1;
    const ImageLayout* const first = user_boot_disk().empty() ? layouts : layouts + 1;
    const std::vector<std::string> recipe = readme_image_recipe(slurp(ZELKA_README_PATH));
    ASSERT_FALSE(recipe.empty()) << "README.md has no block of commands under \"On a disk image\"";
    const std::string source = ZELKA_SOURCE_DIR;

    struct Run {
        std::unique_ptr<BootDisk> made, at_qemu, at_end;
        std::string work, output;
    };
    std::vector<Run> runs(rows);
    std::vector<BootJob> jobs;
    for (size_t i = 0; i < runs.size(); ++i) {
        const ImageLayout& l = first[i];
        Run& run = runs[i];
        run.made = std::make_unique<BootDisk>();
        if (l.config_name == "FDCONFIG.SYS")
            run.made->put_program(std::string(getenv("ZELKA_FREEDOS")) + "/COMMAND.COM", "FREEDOS/BIN");
        run.made->put_text(l.config_name, l.config);
        run.made->put_text(l.batch_name, l.batch);
        ASSERT_EQ("", run.made->build()) << l.label;
        // The user's folder: the source tree's build/zelka, scripts/ and samples/, and the image.
        run.work = run.made->folder() + "/user";
        testfiles::make_dirs(run.work + "/build");
        testfiles::make_dirs(run.work + "/at-qemu");
        testfiles::make_dirs(run.work + "/at-end");
        // Copies, not links: the disk's folder is removed with all it holds.
        bool copied = false;
        testfiles::command_output("cp '" + std::string(ZELKA_BINARY) + "' '" + run.work + "/build/zelka' && cp -r '" +
                                      source + "/scripts' '" + source + "/samples' '" + run.work + "/'",
                                  &copied);
        ASSERT_TRUE(copied) << "cannot copy the source tree's programs into " << run.work;
        if (l.format == "raw") {
            testfiles::spit(run.work + "/freedos.img", slurp(run.made->image()));
        } else {
            ASSERT_EQ(0, mtools({"qemu-img", "convert", "-f", "raw", "-O", l.format, run.made->image(),
                                 run.work + "/freedos.img"})
                             .status)
                << l.label;
        }
        // Where the recipe starts QEMU, the image as it stands is kept for the boot.
        std::string script =
            "set -e\nqemu-system-i386() { echo \"$*\" >> qemu-args; cp freedos.img at-qemu/freedos.img; }\n";
        for (const std::string& line : recipe) script += line + "\n";
        script += "cp freedos.img at-end/freedos.img\n";
        testfiles::spit(run.work + "/recipe.sh", script);
        bool ok = false;
        run.output = testfiles::command_output(
            "cd '" + run.work + "' && env -u ZELKA_PC -u ZELKA_C -u ZELKA_D -u BOOTDIR bash recipe.sh 2>&1", &ok);
        ASSERT_TRUE(ok) << l.label << ": README's recipe failed:\n" << run.output;
        EXPECT_EQ("-drive file=freedos.img,format=raw\n", slurp(run.work + "/qemu-args")) << l.label;
        // An image of another format stays in it; booted as such, read back through a raw copy.
        const bool raw = l.format == "raw";
        if (!raw) {
            EXPECT_EQ("QFI\xfb", slurp(run.work + "/at-end/freedos.img").substr(0, 4)) << l.label;
        }
        run.at_qemu = std::make_unique<BootDisk>(run.work + (raw ? "/at-qemu/freedos.img" : "/at-qemu/raw.img"));
        run.at_end = std::make_unique<BootDisk>(run.work + (raw ? "/at-end/freedos.img" : "/at-end/raw.img"));
        BootOptions options;
        options.settle_s = 3;
        options.screens = true;
        options.timeout_s = 90;
        options.c_format = l.format;
        if (!raw) options.c_file = run.work + "/at-qemu/freedos.img";
        jobs.push_back({Emulator::Qemu, run.at_qemu.get(), options, {}});
        if (!raw) options.c_file = run.work + "/at-end/freedos.img";
        jobs.push_back({Emulator::Qemu, run.at_end.get(), options, {}});
    }
    boot_together(jobs);
    for (size_t i = 0; i < runs.size(); ++i) {
        const ImageLayout& l = first[i];
        const BootOutcome& at_qemu = jobs[2 * i].outcome;
        const BootOutcome& at_end = jobs[2 * i + 1].outcome;
        ASSERT_EQ("", at_qemu.problem) << l.label << at_qemu.log;
        ASSERT_EQ("", at_end.problem) << l.label << at_end.log;
        EXPECT_TRUE(at_qemu.settled && at_end.settled) << l.label << ": a boot did not reach the prompt";
        const std::string screen = last_screen(at_qemu), end_screen = last_screen(at_end);
        EXPECT_NE(std::string::npos, screen.find("Started as installed.")) << l.label << ":\n" << screen;
        EXPECT_NE(std::string::npos, screen.find("This is the pair TRY.")) << l.label << ":\n" << screen;
        EXPECT_NE(std::string::npos, end_screen.find("Started as installed.")) << l.label << ":\n" << end_screen;
        EXPECT_EQ(std::string::npos, end_screen.find("This is the pair TRY.")) << l.label << ":\n" << end_screen;
        // The image's own files where they were, as they were; the pairs on Linux.
        if (l.format != "raw") {
            ASSERT_EQ(0, mtools({"qemu-img", "convert", "-f", l.format, "-O", "raw", jobs[2 * i + 1].options.c_file,
                                 runs[i].at_end->image()})
                             .status)
                << l.label;
        }
        ASSERT_EQ("", runs[i].at_end->extract()) << l.label;
        EXPECT_EQ(expect::crlf(l.config), runs[i].at_end->read(l.config_name)) << l.label;
        EXPECT_EQ(expect::crlf(l.batch), runs[i].at_end->read(l.batch_name)) << l.label;
        EXPECT_FALSE(runs[i].at_end->exists("FDCONFIG.OFF")) << l.label;
        EXPECT_EQ(expect::crlf(l.config), slurp(runs[i].work + "/zelka-pc/D/ZELKA/MINE.SYS")) << l.label;
        EXPECT_EQ(expect::crlf(l.batch), slurp(runs[i].work + "/zelka-pc/D/ZELKA/MINE.BAT")) << l.label;
    }
}
