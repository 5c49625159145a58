// Whole runs of the Linux build on disk images, as emulators keep them:
// the same run on an image writes the same bytes as on the PC folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cases.h"
#include "disk_image.h"
#include "dos_pair.h"
#include "pc_fixture.h"
#include "machine.h"

namespace {

bool bda_written(const TempPc& pc) {
    struct stat st;
    return ::stat((pc.folder() + "/BDA.BIN").c_str(), &st) == 0;
}

// The end-to-end table with C: a floppy image: tests/behaviour/install_test.cpp.

// ---- Images of their own kinds -----------------------------------------

// C: a floppy image in the PC folder, holding `files` (C: path, bytes).
DiskImage c_floppy(const TempPc& pc, const std::vector<std::pair<std::string, std::string>>& files) {
    DiskImage image = DiskImage::floppy(pc.folder() + "/c.img");
    for (const auto& f : files) image.put(f.first, f.second);
    return image;
}

// C: a partition of a hard-disk image, from LBA 2048 in the MBR's second
// slot; the pair on an A: floppy image, each drive named by its own
// variable. The partition is the active FAT one, or else the first FAT one.
TEST(Images, HardDiskPartitionFromLba2048AndAFloppyForThePairs) {
    struct {
        const char* label;
        int type;
        long mb;
        bool fat_active;
        const char* disk_type;  // as the volume's boot sector names it
    } const cases[] = {
        {"FAT16, active", 0x06, 16, true, "FAT16   "},
        {"FAT16 behind an active Linux partition", 0x06, 16, false, "FAT16   "},
        {"FAT32, active", 0x0C, 40, true, "FAT32   "},
    };
    for (const auto& k : cases) {
        TempPc pc;
        DiskImage c = DiskImage::hard_disk(pc.folder() + "/hd.img", 2048, k.mb, k.type, k.fat_active);
        ASSERT_NE(std::string::npos, mtools({"minfo", "-i", c.volume_arg(), "::"}).out.find(std::string("disk type=\"") + k.disk_type))
            << k.label;
        DiskImage a = DiskImage::floppy(pc.folder() + "/a.img");
        c.put("AUTOEXEC.BAT", "old\r\n");
        a.put("PAIRS/DOS.BAT", BAT);
        a.put("PAIRS/DOS.SYS", SYS);
        RunOptions o;
        o.args = {"DOS", "/BOOTDIR=a:\\pairs", "/DELAY=0"};
        o.env = {{"ZELKA_C", c.path()}, {"ZELKA_A", a.path()}};
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(0, r.status) << k.label;
        std::string dir = "A:\\PAIRS";
        EXPECT_EQ(expect::crlf(installs("Warm", dir) + expect::delay_line(0) + "WARM Booting\n") +
                      IMAGE_NO_RESTART,
                  r.output)
            << k.label;
        EXPECT_EQ(BAT, c.read("AUTOEXEC.BAT")) << k.label;
        EXPECT_EQ(SYS, c.read("CONFIG.SYS")) << k.label;
        EXPECT_FALSE(pc.exists("AUTOEXEC.BAT")) << k.label;  // the folder's C: is not the image's
        EXPECT_FALSE(bda_written(pc)) << k.label;
        child::Ran fsck = c.fsck(pc.folder() + "/partition.img");
        EXPECT_EQ(0, fsck.status) << k.label << fsck.out;
    }
}

// The room check counts the image's own free clusters and those of the file
// it replaces: CONFIG.SYS of 2 clusters makes way for one of 6.
TEST(Images, FullImageCountsTheOldFilesClusters) {
    const std::string new_sys(3000, 'N');  // 6 clusters of 512 bytes
    const std::string old_sys(1000, 'O');  // 2 clusters
    struct {
        const char* label;
        long long free_clusters;  // left free before the run
        int status;
        std::string config_after;
    } const cases[] = {
        {"4 free and the old 2 hold the new 6", 4, 0, new_sys},
        {"3 free and the old 2 do not", 3, 99, old_sys},
    };
    for (const auto& c : cases) {
        TempPc pc;
        DiskImage image = c_floppy(pc, {{"ZELKA/DOS.BAT", BAT},
                                        {"ZELKA/DOS.SYS", new_sys},
                                        {"AUTOEXEC.BAT", std::string(BAT.size(), 'A')},
                                        {"CONFIG.SYS", old_sys}});
        image.put("FILLER.BIN", std::string(static_cast<size_t>(image.free_bytes() - c.free_clusters * 512), 'F'));
        ASSERT_EQ(c.free_clusters * 512, image.free_bytes()) << c.label;
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        o.zelka_pc = image.path();
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(c.status, r.status) << c.label;
        std::string first = expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                            expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size()));
        EXPECT_EQ(expect::crlf(first + (c.status == 0
                                            ? expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", 3000) +
                                                  expect::delay_line(0)
                                            : expect::copy_fail("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", "CONFIG.SYS", -1))),
                  r.output)
            << c.label;
        EXPECT_EQ(BAT, image.read("AUTOEXEC.BAT")) << c.label;
        EXPECT_EQ(c.config_after, image.read("CONFIG.SYS")) << c.label;
    }
}

// What a DOS refuses to read or cut: names that are devices, folders; a
// hidden CONFIG.SYS is replaced and stays hidden. (A read-only one:
// tests/behaviour/read_only_test.cpp.)
TEST(Images, FilesThatCannotBeReadOrCut) {
    const std::string panel = expect::panel("NoBoot", "DOS", "C:\\ZELKA");
    const std::string bat_ok = expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size()));
    const std::string sys_fails = expect::copy_fail("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", "CONFIG.SYS", -1);
    struct {
        const char* label;
        std::vector<std::string> args;
        const char* config_flags;  // mattrib's for the old CONFIG.SYS
        bool config_is_folder;
        int status;
        std::string output;
        std::string config_after;
        std::string flags_after;
    } const cases[] = {
        {"a hidden system CONFIG.SYS", {"DOS", "/NOBOOT", "/DELAY=0"}, "+h +s", false, 0,
         panel + bat_ok + expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size())) +
             expect::delay_line(0),
         SYS, "ASH"},
        {"CONFIG.SYS a folder", {"DOS", "/NOBOOT", "/DELAY=0"}, nullptr, true, 99, panel + bat_ok + sys_fails, "", ""},
        {"CON.BAT, the console to a DOS", {"CON", "/NOBOOT", "/DELAY=0"}, nullptr, false, 99,
         expect::panel("NoBoot", "CON", "C:\\ZELKA") +
             expect::copy_fail("C:\\ZELKA\\CON.BAT", "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", -1),
         "FILES=10\r\n", "A"},
    };
    for (const auto& c : cases) {
        TempPc pc;
        DiskImage image = c_floppy(pc, {{"ZELKA/DOS.BAT", BAT},
                                        {"ZELKA/DOS.SYS", SYS},
                                        {"ZELKA/CON.BAT", BAT},
                                        {"ZELKA/CON.SYS", SYS}});
        if (c.config_is_folder) {
            mtools({"mmd", "-i", image.volume_arg(), "::/CONFIG.SYS"});
        } else {
            image.put("CONFIG.SYS", "FILES=10\r\n");
        }
        if (c.config_flags != nullptr) {
            std::vector<std::string> argv = {"mattrib", "-i", image.volume_arg()};
            std::istringstream flags(c.config_flags);
            for (std::string flag; flags >> flag;) argv.push_back(flag);
            argv.push_back("::/CONFIG.SYS");
            ASSERT_EQ(0, mtools(argv).status) << c.label;
        }
        RunOptions o;
        o.args = c.args;
        o.zelka_pc = image.path();
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(c.status, r.status) << c.label;
        EXPECT_EQ(expect::crlf(c.output), r.output) << c.label;
        if (c.config_is_folder) {
            // Still the empty folder it was.
            child::Ran dir = mtools({"mdir", "-a", "-i", image.volume_arg(), "::/CONFIG.SYS"});
            EXPECT_NE(std::string::npos, dir.out.find("Directory for ::/CONFIG.SYS\n")) << dir.out;
            EXPECT_NE(std::string::npos, dir.out.find("        2 files ")) << dir.out;  // . and ..
        } else {
            EXPECT_EQ(c.config_after, image.read("CONFIG.SYS")) << c.label;
            EXPECT_EQ(c.flags_after, image.attributes("CONFIG.SYS")) << c.label;
        }
    }
}

// Crosses the chains of two files of a floppy image's root: the second
// file's directory entry made to start at the first one's cluster, as a
// damaged FAT leaves them. False when either entry is not found.
bool cross_chains(const DiskImage& image, const std::string& first, const std::string& second) {
    std::fstream f(image.path(), std::ios::in | std::ios::out | std::ios::binary);
    const long root = 19 * 512, entries = 224;  // a 1.44 MB floppy's root folder
    std::string dir(static_cast<size_t>(entries * 32), '\0');
    f.seekg(root);
    f.read(&dir[0], static_cast<std::streamsize>(dir.size()));
    size_t a = std::string::npos, b = std::string::npos;
    for (size_t at = 0; at < dir.size(); at += 32) {
        if (dir.compare(at, 11, first) == 0) a = at;
        if (dir.compare(at, 11, second) == 0) b = at;
    }
    if (!f || a == std::string::npos || b == std::string::npos) return false;
    f.seekp(root + static_cast<long>(b) + 26);
    f.write(&dir[a + 26], 2);
    return static_cast<bool>(f);
}

// AUTOEXEC.BAT and CONFIG.SYS whose chains cross: no name shows it, so both
// copies are made; AUTOEXEC.BAT, read again once CONFIG.SYS is written, no
// longer holds the .BAT file, and the run ends with its failure block.
TEST(Images, StartupFilesWhoseChainsCrossEndWithTheFailureBlock) {
    TempPc pc;
    const std::string bat(3000, 'B'), sys(3000, 'S');
    DiskImage image = c_floppy(pc, {{"ZELKA/DOS.BAT", bat}, {"ZELKA/DOS.SYS", sys},
                                    {"AUTOEXEC.BAT", std::string(3000, 'a')}, {"CONFIG.SYS", std::string(3000, 'c')}});
    ASSERT_TRUE(cross_chains(image, "AUTOEXECBAT", "CONFIG  SYS"));
    RunOptions o;
    o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
    o.zelka_pc = image.path();
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                           expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", 3000) +
                           expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", 3000) +
                           "** ERROR ** \nCopy file C:\\ZELKA\\DOS.BAT to file C:\\AUTOEXEC.BAT FAILED !!\n"
                           "  AUTOEXEC.BAT MAY BE CORRUPTED\n Copy Count = -1\n** BOOT TERMINATED **\n"),
              r.output);
    EXPECT_NE(bat, image.read("AUTOEXEC.BAT"));  // what the failure block says
}

// Names on FAT match without regard to case, long names included: the
// existing files are replaced, no second one is made.
TEST(Images, NamesMatchWithoutRegardToCase) {
    TempPc pc;
    DiskImage image = c_floppy(pc, {{"zelka/Dos.Bat", BAT},
                                    {"zelka/dos.sys", SYS},
                                    {"autoexec.bat", "old\r\n"},
                                    {"Config.Sys", "FILES=10\r\n"}});
    RunOptions o;
    o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
    o.zelka_pc = image.path();
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(expect::crlf(installs("NoBoot", "C:\\ZELKA") + expect::delay_line(0)), r.output);
    EXPECT_EQ(BAT, image.read("AUTOEXEC.BAT"));
    EXPECT_EQ(SYS, image.read("CONFIG.SYS"));
    child::Ran root = mtools({"mdir", "-a", "-b", "-i", image.volume_arg(), "::/"});
    EXPECT_EQ(3u, static_cast<size_t>(std::count(root.out.begin(), root.out.end(), '\n'))) << root.out;
}

// The refusals before the run, each one line and status 99, nothing touched.
TEST(Images, ImagesThatCannotBeUsed) {
    TempPc pc;
    pc.write("NOT.IMG", std::string(4096, 'x'));
    struct {
        const char* label;
        std::vector<std::pair<std::string, std::string>> env;
        std::string zelka_pc;
        std::string line;
    } const cases[] = {
        {"ZELKA_PC a file that is no image", {}, pc.host_path("NOT.IMG"),
         "zelka: no FAT file system in the disk image " + pc.host_path("NOT.IMG") + " (ZELKA_PC)\n"},
        {"ZELKA_A a missing file", {{"ZELKA_A", pc.folder() + "/none.img"}}, "",
         "zelka: no such file: the disk image " + pc.folder() + "/none.img (ZELKA_A)\n"},
    };
    for (const auto& c : cases) {
        RunOptions o;
        o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
        o.env = c.env;
        o.zelka_pc = c.zelka_pc;
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(c.line, r.output) << c.label;
    }
}

// Help needs no PC: `zelka` alone shows the help screen where there is none.
TEST(Help, NeedsNoPc) {
    TempPc pc;
    pc.write("NOT.IMG", std::string(4096, 'x'));
    struct {
        const char* label;
        std::vector<std::pair<std::string, std::string>> env;
    } const cases[] = {
        {"ZELKA_PC unset, no ~/.zelka-pc", {{"ZELKA_PC", ""}}},
        {"ZELKA_PC a missing folder", {{"ZELKA_PC", pc.folder() + "/missing"}}},
        {"ZELKA_PC a file that is no image", {{"ZELKA_PC", pc.host_path("NOT.IMG")}}},
        {"ZELKA_C a missing image", {{"ZELKA_C", pc.folder() + "/none.img"}}},
    };
    for (const auto& c : cases) {
        RunOptions o;
        o.env = c.env;
        RunResult r = run_zelka(pc, o);
        EXPECT_EQ(99, r.status) << c.label;
        EXPECT_EQ(expect::crlf(expect::help()), r.output) << c.label;
    }
}

// C: an image, the pairs in a drive folder of the PC folder: BOOTDIR there.
TEST(Images, PairsOnAFolderDriveOfThePc) {
    TempPc pc;
    DiskImage c = DiskImage::floppy(pc.folder() + "/c.img");
    dos_pair_on_d(pc);
    RunOptions o;
    o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
    o.bootdir = "d:\\";
    o.env = {{"ZELKA_C", c.path()}};
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(expect::crlf(installs("NoBoot", "D:\\") + expect::delay_line(0)), r.output);
    EXPECT_EQ(BAT, c.read("AUTOEXEC.BAT"));
    EXPECT_EQ(SYS, c.read("CONFIG.SYS"));
}

// A Ctrl-C at the terminal reaches the whole foreground group: never the
// mcopy that is writing the image. Here mcopy is held for a second before
// its first copy into the image, and the break arrives then: both files
// go in whole, and the run ends with 99 where a break is heard.
TEST(Images, ABreakAtTheTerminalNeverCutsAWriteIntoTheImage) {
    TempPc pc;
    DiskImage image = c_floppy(pc, {{"ZELKA/DOS.BAT", BAT},
                                    {"ZELKA/DOS.SYS", SYS},
                                    {"AUTOEXEC.BAT", "old\r\n"}});
    std::string mcopy;
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        if (::access((std::string(dir) + "/mcopy").c_str(), X_OK) == 0 && mcopy.empty()) mcopy = std::string(dir) + "/mcopy";
    }
    ASSERT_FALSE(mcopy.empty());
    const std::string bin = pc.folder() + "/bin", held = pc.folder() + "/held";
    ::mkdir(bin.c_str(), 0777);
    std::ofstream(bin + "/mcopy") << "#!/bin/sh\n"
                                      "case \" $* \" in *\" -o \"*) [ -e " + held + " ] || { : > " + held + "; sleep 1; } ;; esac\n"
                                      "exec " + mcopy + " \"$@\"\n";
    ::chmod((bin + "/mcopy").c_str(), 0755);
    RunOptions o;
    o.args = {"DOS", "/NOBOOT", "/DELAY=0"};
    o.zelka_pc = image.path();
    o.env = {{"PATH", bin + ":/usr/bin:/bin"}};
    o.while_running = [&held](pid_t pid) {
        struct stat st;
        for (int i = 0; i < 500 && ::stat(held.c_str(), &st) != 0; ++i) ::usleep(10000);
        ::kill(-pid, SIGINT);  // the run's process group, as the terminal sends it
    };
    RunResult r = run_zelka(pc, o);
    EXPECT_EQ(99, r.status);
    EXPECT_EQ(expect::crlf(installs("NoBoot", "C:\\ZELKA")), r.output);
    EXPECT_EQ(BAT, image.read("AUTOEXEC.BAT"));
    EXPECT_EQ(SYS, image.read("CONFIG.SYS"));
    child::Ran fsck = image.fsck(pc.folder() + "/volume.img");
    EXPECT_EQ(0, fsck.status) << fsck.out;
}

}  // namespace
