// The release floppy as a user meets it: DOSBox mounts ZELKA.IMG as A:, the
// sample pairs are copied to C:\ZELKA with DOS COPY, and A:\ZELKA.COM
// installs one of them. The manual and the licence come along in its root.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "cases.h"
#include "dosbox_harness.h"
#include "test_files.h"

using testfiles::slurp;

namespace {

std::string sample(const std::string& name) { return slurp(std::string(ZELKA_SAMPLES_DIR) + "/" + name); }

TEST(Floppy, InstallsASamplePairFromDriveA) {
    // DOSBox may write to a mounted image: give it a copy.
    char tmpl[] = "/tmp/zelka-img-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(tmpl));
    const std::string image = std::string(tmpl) + "/ZELKA.IMG";
    std::ofstream(image, std::ios::binary) << slurp(ZELKA_IMG_PATH);

    DosRun run;
    run.program = "A:\\ZELKA.COM";
    run.tail = command_tail({"DOS", "/NOBOOT", "/DELAY=0"});
    run.floppy = image;
    run.commands = {"mkdir C:\\ZELKA", "copy A:\\ZELKA\\*.* C:\\ZELKA", "mkdir C:\\DOC",
                    "copy A:\\README.TXT C:\\DOC", "copy A:\\LICENSE.TXT C:\\DOC"};
    DosBoxBatch batch({run});
    DosBoxBatch::run_together({&batch});
    ASSERT_EQ("", batch.problem());

    const DosOutcome& out = batch.outcome(0);
    ASSERT_TRUE(out.finished) << batch.log();
    EXPECT_EQ(0, out.status);
    const std::string bat = sample("DOS.BAT"), sys = sample("DOS.SYS");
    EXPECT_EQ(expect::crlf(expect::panel("NoBoot", "DOS", "C:\\ZELKA") +
                           expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(bat.size())) +
                           expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(sys.size())) +
                           expect::delay_line(0)),
              out.output);
    EXPECT_EQ(bat, batch.read(0, "AUTOEXEC.BAT"));
    EXPECT_EQ(sys, batch.read(0, "CONFIG.SYS"));
    for (const char* name : {"DOS.BAT", "DOS.SYS", "GAMES.BAT", "GAMES.SYS", "WIN.BAT", "WIN.SYS"}) {
        EXPECT_EQ(sample(name), batch.read(0, std::string("ZELKA/") + name)) << name << " as copied from A:";
    }
    EXPECT_EQ(expect::crlf(slurp(ZELKA_MANUAL_PATH)), batch.read(0, "DOC/README.TXT"));
    EXPECT_EQ(expect::crlf(slurp(ZELKA_LICENSE_PATH)), batch.read(0, "DOC/LICENSE.TXT"));
    testfiles::remove_tree(tmpl);
}

}  // namespace
