// Whole runs of the Linux build on a drive C: that is a small file system of
// its own (a tmpfs mounted for the test, which needs root), where only the
// host can show it: a second name of the old file (a hard link), the room
// of the file system the file's data is on, through symbolic links (one,
// two in a row, a relative one) another one than C:'s, and files of two
// file systems that share an inode number. The rows of every machine (too big, fits only in
// the old file's blocks, ...) are tests/behaviour/room_test.cpp's.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "cases.h"
#include "pc_fixture.h"
#include "tmpfs.h"

namespace {

const long BLOCK = 4096;
const std::string AUTOEXEC = "C:\\AUTOEXEC.BAT";
const std::string CONFIG = "C:\\CONFIG.SYS";
const std::string OLD_SYS = "FILES=20\r\n";
const std::string SYS = "FILES=30\r\n";

// A tmpfs of size bytes on folder dir of the PC (C: by default, 128 KiB).
class SmallDrive : public Tmpfs {
public:
    explicit SmallDrive(const TempPc& pc, const std::string& dir = "C", const std::string& size = "128k")
        : Tmpfs(pc.folder() + "/" + dir, size) {}
    const std::string& why() const { return problem(); }
    long free_blocks() const { return static_cast<long>(free_bytes() / BLOCK); }
};

// Runs ZELKA BIG /NOBOOT /DELAY=0 and checks its whole output, its status
// and CONFIG.SYS: with room both copies are made, without it the first one
// fails before anything is written and CONFIG.SYS is left as it was.
void run_big_pair(TempPc& pc, const std::string& bat, bool fits) {
    RunOptions o;
    o.args = {"BIG", "/NOBOOT", "/DELAY=0"};
    RunResult r = run_zelka(pc, o);
    const std::string head = expect::panel("NoBoot", "BIG", "C:\\ZELKA");
    if (fits) {
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(expect::crlf(head + expect::copy_ok("C:\\ZELKA\\BIG.BAT", AUTOEXEC, static_cast<long>(bat.size())) +
                               expect::copy_ok("C:\\ZELKA\\BIG.SYS", CONFIG, static_cast<long>(SYS.size())) +
                               expect::delay_line(0)) +
                      expect::line_ends_notice(bat),
                  r.output);
        EXPECT_EQ(SYS, pc.read("CONFIG.SYS"));
    } else {
        EXPECT_EQ(99, r.status);
        EXPECT_EQ(expect::crlf(head + expect::copy_fail("C:\\ZELKA\\BIG.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1)),
                  r.output);
        EXPECT_EQ(OLD_SYS, pc.read("CONFIG.SYS"));
    }
}

// With 4 blocks free, 10 new ones fit over an old file of 6, not over one of
// 2: a second name of the old file is cut with it, its blocks come free all
// the same, and that name shows the new file too.
TEST(SmallDrive, ACopyThatDoesNotFitLeavesTheOldFileWhole) {
    struct {
        const char* label;
        long old_blocks;  // of AUTOEXEC.BAT, also named C:\OLD.BAT (a hard link)
        long new_blocks;
        bool fits;
    } const cases[] = {
        {"too big, the old file has a second name", 2, 10, false},
        {"fits in the blocks of an old file with a second name", 6, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempPc pc;
        SmallDrive drive(pc);
        if (!drive.mounted()) GTEST_SKIP() << drive.why();
        const std::string old = sample_bytes(static_cast<size_t>(c.old_blocks * BLOCK), 3);
        const std::string bat = sample_bytes(static_cast<size_t>(c.new_blocks * BLOCK), 5);
        pc.write("AUTOEXEC.BAT", old);
        ASSERT_EQ(0, ::link(pc.host_path("AUTOEXEC.BAT").c_str(), pc.host_path("OLD.BAT").c_str()));
        pc.write("CONFIG.SYS", OLD_SYS);
        pc.write("ZELKA/BIG.BAT", bat);
        pc.write("ZELKA/BIG.SYS", SYS);
        long filler = drive.free_blocks() - 4;
        ASSERT_GE(filler, 0);
        pc.write("FILLER.BIN", std::string(static_cast<size_t>(filler * BLOCK), 'f'));
        ASSERT_EQ(4, drive.free_blocks());
        run_big_pair(pc, bat, c.fits);
        EXPECT_TRUE((c.fits ? bat : old) == pc.read("AUTOEXEC.BAT")) << "AUTOEXEC.BAT holds other bytes";
        EXPECT_TRUE(pc.read("AUTOEXEC.BAT") == pc.read("OLD.BAT")) << "the second name shows another file";
    }
}

// How C:\AUTOEXEC.BAT leads to the file: a symbolic link to its absolute
// path; a link to a second link in C:\ (NEXT.LNK), which leads there; a
// link whose target is relative to the folder the link is in.
enum class Link { ABSOLUTE, CHAIN_OF_TWO, RELATIVE };

// C:\AUTOEXEC.BAT a symbolic link to a file on a file system of its own: the
// room is that one's, not C:'s. A 64 KiB one with the old file of 5 blocks
// has no room for 25 new ones where C: has plenty, nor where the link leads
// to no file yet (the copy would create it there), however the links lead
// there; one of 1 MiB has room for 10 where C: is full.
TEST(SmallDrive, TheRoomIsTheOneWhereTheLinkLeads) {
    struct {
        const char* label;
        bool small_c;  // C: a full 128 KiB tmpfs, else a folder on the test's disk
        const char* target_size;
        long old_blocks;  // -1: the link leads to no file yet
        long new_blocks;
        bool fits;
        Link link;
    } const cases[] = {
        {"too big for the link's file system, C: roomy", false, "64k", 5, 25, false, Link::ABSOLUTE},
        {"room on the link's file system, C: full", true, "1m", 1, 10, true, Link::ABSOLUTE},
        {"a link to no file yet, too big for its file system", false, "64k", -1, 25, false, Link::ABSOLUTE},
        {"two links to no file yet, too big for its file system", false, "64k", -1, 25, false, Link::CHAIN_OF_TWO},
        {"a relative link to no file yet, too big for its file system", false, "64k", -1, 25, false, Link::RELATIVE},
        {"a relative link, room on its file system, C: full", true, "1m", -1, 10, true, Link::RELATIVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempPc pc;
        std::unique_ptr<SmallDrive> drive;
        if (c.small_c) {
            drive.reset(new SmallDrive(pc));
            if (!drive->mounted()) GTEST_SKIP() << drive->why();
        }
        SmallDrive there(pc, "elsewhere", c.target_size);
        if (!there.mounted()) GTEST_SKIP() << there.why();
        const std::string old = c.old_blocks < 0 ? "" : sample_bytes(static_cast<size_t>(c.old_blocks * BLOCK), 3);
        const std::string bat = sample_bytes(static_cast<size_t>(c.new_blocks * BLOCK), 5);
        const std::string target = there.dir() + "/OLD.BAT";
        if (c.old_blocks >= 0) {
            FILE* f = fopen(target.c_str(), "wb");
            ASSERT_TRUE(f != nullptr);
            ASSERT_EQ(old.size(), fwrite(old.data(), 1, old.size(), f));
            ASSERT_EQ(0, fclose(f));
        }
        const std::string autoexec = pc.host_path("AUTOEXEC.BAT");
        switch (c.link) {
        case Link::ABSOLUTE:
            ASSERT_EQ(0, ::symlink(target.c_str(), autoexec.c_str()));
            break;
        case Link::CHAIN_OF_TWO:
            ASSERT_EQ(0, ::symlink(target.c_str(), pc.host_path("NEXT.LNK").c_str()));
            ASSERT_EQ(0, ::symlink(pc.host_path("NEXT.LNK").c_str(), autoexec.c_str()));
            break;
        case Link::RELATIVE:
            ASSERT_EQ(0, ::symlink("../elsewhere/OLD.BAT", autoexec.c_str()));
            break;
        }
        pc.write("CONFIG.SYS", OLD_SYS);
        pc.write("ZELKA/BIG.BAT", bat);
        pc.write("ZELKA/BIG.SYS", SYS);
        if (c.small_c) {
            pc.write("FILLER.BIN", std::string(static_cast<size_t>(drive->free_blocks() * BLOCK), 'f'));
            ASSERT_EQ(0, drive->free_blocks());
        }
        run_big_pair(pc, bat, c.fits);
        if (c.old_blocks < 0 && !c.fits) {
            EXPECT_NE(0, ::access(target.c_str(), F_OK)) << "a part of the new file was left where the link leads";
        } else {
            EXPECT_TRUE((c.fits ? bat : old) == read_host_file(target)) << "the link's file holds other bytes";
        }
        struct stat st;
        EXPECT_TRUE(::lstat(pc.host_path("AUTOEXEC.BAT").c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            << "AUTOEXEC.BAT is no longer the link";
    }
}

// Two files are one file only on one device: ZELKA\DOS.BAT on a tmpfs of
// its own (C:\ZELKA) and C:\AUTOEXEC.BAT on C:'s, each the first file of
// its file system, have the same inode number, and the copy is made all the
// same (taken for one file, it would be read through and left alone).
TEST(SmallDrive, FilesOfTwoFileSystemsWithOneInodeNumberAreTwoFiles) {
    TempPc pc;
    SmallDrive drive(pc);
    if (!drive.mounted()) GTEST_SKIP() << drive.why();
    const std::string old_bat = "@ECHO OFF\r\nREM before\r\n";
    const std::string bat = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
    pc.write("AUTOEXEC.BAT", old_bat);  // C:'s first file
    SmallDrive pairs(pc, "C/ZELKA");
    if (!pairs.mounted()) GTEST_SKIP() << pairs.why();
    pc.write("ZELKA/BIG.BAT", bat);  // the first of C:\ZELKA's
    pc.write("ZELKA/BIG.SYS", SYS);
    pc.write("CONFIG.SYS", OLD_SYS);
    struct stat a, b;
    ASSERT_EQ(0, ::stat(pc.host_path("AUTOEXEC.BAT").c_str(), &a));
    ASSERT_EQ(0, ::stat(pc.host_path("ZELKA/BIG.BAT").c_str(), &b));
    ASSERT_NE(a.st_dev, b.st_dev);
    ASSERT_EQ(a.st_ino, b.st_ino) << "the tmpfs mounts numbered their first files apart: no such pair to show";
    run_big_pair(pc, bat, true);
    EXPECT_EQ(bat, pc.read("AUTOEXEC.BAT"));
}

}  // namespace
