// ZELKA refuses to restart DOSBox's own DOS, which reads no startup file of
// C: at its next start; it tells that DOS by DOSBox's callback at int 20h.
// A DOS that DOSBox boots from a disk image (DOSBox's BOOT) is a DOS like
// any other, under DOSBox's BIOS and its callbacks: there the run must not
// be refused. DOSBox boots FreeDOS (ZELKA_FREEDOS) from a floppy image, with
// the boot suite's hard disk as C: (DOSBox 0.74 does not get through
// booting that disk itself); its AUTOEXEC.BAT runs ZELKA DOS through RUNCAP:
// the copies, the restart DOSBox quits at, the new pair on C:.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "boot_harness.h"
#include "boot_tools.h"
#include "child.h"
#include "disk_image.h"
#include "dos_source.h"
#include "test_files.h"

namespace {

using namespace expect;

const int DOSBOX_SECONDS = 120;

std::string dosbox_missing() {
    return testfiles::on_path("dosbox") ? "" : "dosbox is not installed (bash scripts/deps.sh)";
}

// The boot suite's disk (mkdisk.sh): 32 cylinders, 16 heads, 63 sectors.
const char DISK_GEOMETRY[] = "512,63,16,32";

TEST(DosBoxBoot, ADosThatDosBoxBootsFromADiskRestartsWithThePair) {
    std::string missing = dosbox_missing();
    if (missing.empty()) missing = emulator_missing(Emulator::Qemu);  // the disk's DOS and mtools
    const char* freedos = std::getenv("ZELKA_FREEDOS");
    if (missing.empty() && (freedos == nullptr || *freedos == 0)) missing = "ZELKA_FREEDOS is not set";
    if (!user_boot_disk().empty()) missing = "the boot suite's own disk geometry: not on ZELKA_BOOT_DISK";
    if (!missing.empty()) GTEST_SKIP() << missing;
    BootDisk disk;
    lay_out_runs(disk, {" DOS /DELAY=0"}, runcap_line(0), "FILES=20\n");
    put_dos_pair(disk, PAIR_BAT, PAIR_SYS);
    ASSERT_EQ("", disk.build());

    const std::string floppy = disk.folder() + "/a.img";
    const std::string fd = freedos;
    testfiles::spit(disk.folder() + "/A.BAT", "@C:\\BOOT\\RUN.BAT\r\n");
    try {
        const DiskImage a = DiskImage::floppy(floppy, "", fd + "/FAT12BOOT.BIN");
        ASSERT_TRUE(a.put_file(fd + "/KERNEL.SYS", "KERNEL.SYS") && a.put_file(fd + "/COMMAND.COM", "COMMAND.COM") &&
                    a.put_file(disk.folder() + "/A.BAT", "AUTOEXEC.BAT"))
            << "cannot put FreeDOS on " << floppy;
    } catch (const std::exception& e) {
        FAIL() << "cannot make the floppy " << floppy << ": " << e.what();
    }
    const std::string conf = disk.folder() + "/dosbox.conf";
    testfiles::spit(conf, "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                          "[autoexec]\nimgmount 2 \"" + disk.image() + "\" -size " + DISK_GEOMETRY +
                          " -t hdd -fs none\nboot \"" + floppy + "\"\n");
    const std::string log = disk.folder() + "/dosbox.log";
    const pid_t dosbox = testfiles::spawn({"dosbox", "-conf", conf, "-noconsole"}, log, disk.folder(),
                                          {{"HOME", disk.folder()}});
    ASSERT_GT(dosbox, 0) << "cannot start dosbox";
    const bool quit = child::wait_for(dosbox, DOSBOX_SECONDS);
    if (!quit) child::stop(dosbox);
    const std::string dosbox_log = testfiles::slurp(log);
    ASSERT_TRUE(quit) << "DOSBox did not quit within " << DOSBOX_SECONDS << " s: no restart\n" << dosbox_log;
    EXPECT_NE(std::string::npos, dosbox_log.find("Reboot requested")) << dosbox_log;

    ASSERT_EQ("", disk.extract());
    RuncapRun r = runcap_run(disk);
    EXPECT_FALSE(r.finished) << "ZELKA ended with status " << r.status;
    EXPECT_EQ(crlf(with_copies(panel("Warm", "DOS", "C:\\ZELKA") + "<copies>" + delay_line(0) + "WARM Booting\n",
                               PAIR_BAT, PAIR_SYS)),
              r.output);
    EXPECT_EQ(crlf(PAIR_BAT), disk.read("AUTOEXEC.BAT"));
    EXPECT_EQ(crlf(PAIR_SYS), disk.read("CONFIG.SYS"));
}

}  // namespace
