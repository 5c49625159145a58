// Ctrl-C in the middle of a copy, on ZELKA.COM in DOSBox: KEYPUT.COM stores
// it in the BIOS keyboard buffer the moment the copy writes a marker, as if
// typed then. The copy is not cut: both are made, then the run ends with 99
// and no restart, on a folder drive and on FAT images alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.h"
#include "dosbox_harness.h"

namespace {

const std::string OLD_AUTOEXEC = "REM before\r\n";
const std::string OLD_CONFIG = "FILES=20\r\n";
// The marker in the middle of the second block the copy writes.
const std::string BAT = "@ECHO OFF\r\nREM " + std::string(1200, '-') + "\r\nREM COPYMARK\r\nREM " +
                        std::string(3000, '-') + "\r\n";
const std::string SYS = "FILES=30\r\n";

TEST(CtrlC, DuringACopyIsHeldUntilBothAreDone) {
    const char* drives[] = {"", "floppy", "hdd"};  // a folder, then FAT images
    std::vector<DosRun> runs;
    for (const char* drive : drives) {
        DosRun r;
        r.tail = " DOS /DELAY=0";
        r.files = {{"AUTOEXEC.BAT", OLD_AUTOEXEC}, {"CONFIG.SYS", OLD_CONFIG}, {"ZELKA/DOS.BAT", BAT},
                   {"ZELKA/DOS.SYS", SYS}};
        r.commands = {"Y:\\KEYPUT.COM COPYMARK"};
        r.c_image = drive;
        runs.push_back(r);
    }
    DosBoxBatch b(runs);
    DosBoxBatch::run_together({&b});
    ASSERT_EQ("", b.problem()) << b.log();
    const std::string expected = expect::crlf(
        expect::panel("Warm", "DOS", "C:\\ZELKA") +
        expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
        expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size())));
    for (size_t i = 0; i < b.size(); ++i) {
        const std::string where = *drives[i] ? drives[i] : "a folder";
        const DosOutcome& o = b.outcome(i);
        ASSERT_TRUE(o.finished) << where << ": no exit code recorded; DOSBox said:\n" << b.log();
        EXPECT_EQ(99, o.status) << where;
        EXPECT_EQ(expected, o.output) << where;
        EXPECT_TRUE(b.read(i, "AUTOEXEC.BAT") == BAT) << where << ": AUTOEXEC.BAT is not the pair's";
        EXPECT_TRUE(b.read(i, "CONFIG.SYS") == SYS) << where << ": CONFIG.SYS is not the pair's";
        EXPECT_EQ(o.flag_before, o.flag_after) << where << ": the reset flag was set";
    }
}

}  // namespace
