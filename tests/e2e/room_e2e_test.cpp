// Whole runs of the Linux build on a drive C: that is a small file system of
// its own (a tmpfs mounted for the test, which needs root): a pair file too
// big for the room left keeps the old startup file whole; one that fits only
// in the old file's blocks is copied.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <string>

#include "cases.h"
#include "pc_fixture.h"

namespace {

const long BLOCK = 4096;
const std::string AUTOEXEC = "C:\\AUTOEXEC.BAT";
const std::string CONFIG = "C:\\CONFIG.SYS";
const std::string OLD_SYS = "FILES=20\r\n";
const std::string SYS = "FILES=30\r\n";

// C: as a 128 KiB tmpfs, unmounted again at the end.
class SmallDrive {
public:
    explicit SmallDrive(const TempPc& pc) : dir_(pc.folder() + "/C") {
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=128k") == 0;
        if (!mounted_) why_ = std::string("cannot mount a tmpfs as drive C: (") + strerror(errno) + "); it needs root";
    }
    ~SmallDrive() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDrive(const SmallDrive&) = delete;
    SmallDrive& operator=(const SmallDrive&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    long free_blocks() const {
        struct statvfs v;
        return ::statvfs(dir_.c_str(), &v) == 0 ? static_cast<long>(v.f_bavail * v.f_frsize / BLOCK) : -1;
    }

private:
    std::string dir_, why_;
    bool mounted_ = false;
};

// With 4 blocks free, 10 new ones fit over an old file of 6, not over one of 2.
TEST(SmallDrive, ACopyThatDoesNotFitLeavesTheOldFileWhole) {
    struct {
        const char* label;
        long old_blocks;
        long new_blocks;
        bool fits;
    } const cases[] = {
        {"too big", 2, 10, false},
        {"fits in the old file's blocks", 6, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempPc pc;
        SmallDrive drive(pc);
        if (!drive.mounted()) GTEST_SKIP() << drive.why();
        const std::string old = sample_bytes(static_cast<size_t>(c.old_blocks * BLOCK), 3);
        const std::string bat = sample_bytes(static_cast<size_t>(c.new_blocks * BLOCK), 5);
        pc.write("AUTOEXEC.BAT", old);
        pc.write("CONFIG.SYS", OLD_SYS);
        pc.write("ZELKA/BIG.BAT", bat);
        pc.write("ZELKA/BIG.SYS", SYS);
        long filler = drive.free_blocks() - 4;
        ASSERT_GE(filler, 0);
        pc.write("FILLER.BIN", std::string(static_cast<size_t>(filler * BLOCK), 'f'));
        ASSERT_EQ(4, drive.free_blocks());
        RunOptions o;
        o.args = {"BIG", "/NOBOOT", "/DELAY=0"};
        RunResult r = run_zelka(pc, o);
        const std::string head = expect::panel("NoBoot", "BIG", "C:\\ZELKA");
        if (c.fits) {
            EXPECT_EQ(0, r.status);
            EXPECT_EQ(expect::crlf(head +
                                   expect::copy_ok("C:\\ZELKA\\BIG.BAT", AUTOEXEC, static_cast<long>(bat.size())) +
                                   expect::copy_ok("C:\\ZELKA\\BIG.SYS", CONFIG, static_cast<long>(SYS.size())) +
                                   expect::delay_line(0)),
                      r.output);
            EXPECT_TRUE(bat == pc.read("AUTOEXEC.BAT")) << "AUTOEXEC.BAT is not the pair's";
            EXPECT_EQ(SYS, pc.read("CONFIG.SYS"));
        } else {
            EXPECT_EQ(99, r.status);
            EXPECT_EQ(expect::crlf(head + expect::copy_fail("C:\\ZELKA\\BIG.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1)),
                      r.output);
            EXPECT_TRUE(old == pc.read("AUTOEXEC.BAT")) << "AUTOEXEC.BAT was touched";
            EXPECT_EQ(OLD_SYS, pc.read("CONFIG.SYS"));
        }
    }
}

}  // namespace
