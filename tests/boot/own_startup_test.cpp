// The manual's branch of SETTING UP for a DOS that reads its own start-up
// file ahead of CONFIG.SYS (OWN STARTUP FILES), on a FreeDOS disk laid out
// as FreeDOS 1.3 installs it: C:\FDCONFIG.SYS, whose SHELL line starts
// C:\FDAUTO.BAT, and neither CONFIG.SYS nor AUTOEXEC.BAT. The steps of
// SETTING UP, with the branch in place of the step that sends the reader
// there, run as the manual writes them, with the ZELKA floppy in A:; then
// a switch to a pair and back to MINE, and the way back to FreeDOS's own
// layout, each across a real restart. Every boot shows which CONFIG.SYS
// driver it loaded (CFGMARK.SYS) and what the user's own FDAUTO.BAT did
// (a SET, an ECHO).
//
// The commands run from a batch file, as the boot suite runs every command:
// none of them holds a %, asks a question or depends on being typed at the
// prompt, so FreeCOM carries them out just as if they were typed; sending
// each key through QEMU's monitor would prove no more and take far longer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <regex>
#include <set>
#include <sstream>

#include "boot_harness.h"
#include "boot_tools.h"
#include "cases.h"
#include "dos_source.h"
#include "manual_text.h"
#include "test_files.h"

using testfiles::slurp;

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// The user's own files as FreeDOS 1.3 installs them, with a marker driver
// for FDCONFIG.SYS to load and, at the end of FDAUTO.BAT, the hand-over to
// the test's own steps (C:\TEST\NEXT.BAT stands in for the user at the
// prompt).
const std::string FDCONFIG =
    "!LASTDRIVE=Z\n!BUFFERS=20\n!FILES=40\nDEVICE=C:\\TEST\\CFGMARK.SYS OWN\n"
    "SHELL=C:\\FREEDOS\\BIN\\COMMAND.COM C:\\FREEDOS\\BIN /E:1024 /P=C:\\FDAUTO.BAT\n";
const std::string FDAUTO =
    "@ECHO OFF\nSET DOSDIR=C:\\FREEDOS\nPATH %DOSDIR%\\BIN\nSET OWNMARK=FDAUTO\n"
    "ECHO own FDAUTO.BAT ran>> C:\\TEST\\LOG.TXT\nC:\\TEST\\NEXT.BAT\n";
// A pair to switch to, as the samples are: no SHELL line, C:\DOS on the PATH.
const std::string TRY_SYS = "DEVICE=C:\\TEST\\CFGMARK.SYS TRY\nFILES=20\n";
const std::string TRY_BAT = "@ECHO OFF\nPATH C:\\DOS\nC:\\TEST\\NEXT.BAT\n";

// What each boot writes into C:\TEST\LOG.TXT: the user's ECHO when their
// FDAUTO.BAT ran, the CONFIG.SYS driver, the user's variable.
std::string own_boot() { return "own FDAUTO.BAT ran\nboot with OWN\nOWNMARK=FDAUTO\n"; }

// The lines of text joined as batch lines.
std::string batch_lines(const std::vector<std::string>& commands) {
    std::string lines;
    for (const std::string& c : commands) lines += c + "\n";
    return lines;
}

// The programs of the build that the test's steps use, into C:\TEST.
void put_tools(BootDisk& disk) {
    const std::set<std::string> wanted = {"CFGMARK.SYS", "CFGSHOW.COM", "POWEROFF.COM", "REBOOT.COM"};
    std::stringstream tools(BOOT_TOOLS);
    std::string tool;
    while (std::getline(tools, tool, '|'))
        if (wanted.count(upper(tool.substr(tool.rfind('/') + 1)))) disk.put_program(tool, "TEST");
}

// The ZELKA floppy as the release has it: ZELKA.COM in the root, the
// sample pairs in \ZELKA.
std::string make_floppy(const std::string& image) {
    std::string zelka_com = std::string(BOOT_TOOLS).substr(0, std::string(BOOT_TOOLS).find('|'));
    const std::string cmd = "export MTOOLS_SKIP_CHECK=1; rm -f '" + image + "' && mformat -C -i '" + image +
                            "' -f 1440 -v ZELKA :: && mcopy -i '" + image + "' '" + zelka_com +
                            "' ::/ZELKA.COM && mmd -i '" + image + "' ::/ZELKA && mcopy -i '" + image + "' '" +
                            ZELKA_SAMPLES_DIR + "'/*.BAT '" + ZELKA_SAMPLES_DIR + "'/*.SYS ::/ZELKA/";
    bool ok = false;
    testfiles::command_output(cmd + " 2>&1", &ok);
    return ok ? "" : "cannot make the floppy: " + cmd;
}

// The commands a FreeDOS user types: the steps of SETTING UP, with the
// FreeDOS part of OWN STARTUP FILES (all its blocks of commands but the
// last) in place of the step that names that section; and that last block,
// the way back to FreeDOS's own layout.
struct FreeDosSteps {
    std::vector<std::string> setting_up, way_back;
    std::string moved;  // the name FDCONFIG.SYS is given to move it out of the way
    std::string problem;
};
FreeDosSteps freedos_steps(const std::string& text) {
    FreeDosSteps s;
    const std::vector<std::string> own = manual::section(text, "OWN STARTUP FILES");
    std::vector<std::string> freedos;
    bool in_part = false;
    for (const std::string& line : own) {
        if (line.compare(0, 8, "FreeDOS,") == 0) in_part = true;
        if (line.compare(0, 6, "DR DOS") == 0) in_part = false;
        if (in_part) freedos.push_back(line);
    }
    const auto blocks = manual::command_blocks(freedos);
    if (blocks.size() < 2) {
        s.problem = "OWN STARTUP FILES has no FreeDOS part with steps and a way back";
        return s;
    }
    const std::regex ren(R"(REN +C:\\FDCONFIG\.SYS +(\S+))", std::regex::icase);
    for (size_t b = 0; b + 1 < blocks.size(); ++b)
        for (const std::string& c : blocks[b]) {
            std::smatch m;
            if (std::regex_match(c, m, ren)) s.moved = upper(m[1]);
        }
    if (s.moved.empty()) {
        s.problem = "the FreeDOS part of OWN STARTUP FILES never renames C:\\FDCONFIG.SYS";
        return s;
    }
    bool replaced = false;
    for (const auto& step : manual::numbered_steps(manual::section(text, "SETTING UP"))) {
        bool branch = false;
        for (const std::string& line : step) branch = branch || line.find("OWN STARTUP FILES") != std::string::npos;
        if (branch && !replaced) {
            for (size_t b = 0; b + 1 < blocks.size(); ++b)
                s.setting_up.insert(s.setting_up.end(), blocks[b].begin(), blocks[b].end());
            replaced = true;
        } else {
            for (const std::string& c : manual::commands(step)) s.setting_up.push_back(c);
        }
    }
    if (!replaced) s.problem = "no step of SETTING UP sends the reader to OWN STARTUP FILES";
    s.way_back = blocks.back();
    return s;
}

std::string installed(const std::string& type, const std::string& name, long bat, long sys) {
    return expect::crlf(expect::panel(type, name, "C:\\ZELKA") +
                        expect::copy_ok("C:\\ZELKA\\" + name + ".BAT", "C:\\AUTOEXEC.BAT", bat) +
                        expect::copy_ok("C:\\ZELKA\\" + name + ".SYS", "C:\\CONFIG.SYS", sys) + expect::delay_line(0) +
                        (type == "Warm" ? "WARM Booting\n" : ""));
}

TEST(OwnStartupFiles, FreeDosAsInstalledSwitchesAndComesBackWithTheUsersOwnFiles) {
    const std::string missing = emulator_missing(Emulator::Qemu);
    if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    ASSERT_EQ("", user_boot_disk()) << "this test makes a FreeDOS disk of its own: unset ZELKA_BOOT_DISK";
    const FreeDosSteps steps = freedos_steps(slurp(ZELKA_MANUAL_PATH));
    ASSERT_EQ("", steps.problem);

    BootDisk disk;
    put_tools(disk);
    disk.put_program(std::string(getenv("ZELKA_FREEDOS")) + "/COMMAND.COM", "FREEDOS/BIN");
    disk.put_text("FDCONFIG.SYS", FDCONFIG);
    disk.put_text("FDAUTO.BAT", FDAUTO);
    disk.put_text("TEST/TRY.BAT", TRY_BAT);
    disk.put_text("TEST/TRY.SYS", TRY_SYS);
    // Each boot: what it started with, then the next step, as the files in
    // C:\TEST that the steps before made tell.
    disk.put_text("TEST/NEXT.BAT",
                  "@ECHO OFF\nC:\\TEST\\CFGSHOW boot with>> C:\\TEST\\LOG.TXT\n"
                  "ECHO OWNMARK=%OWNMARK%>> C:\\TEST\\LOG.TXT\n"
                  "IF EXIST C:\\TEST\\STEP3 GOTO end\nIF EXIST C:\\TEST\\STEP2 GOTO back\n"
                  "IF EXIST C:\\TEST\\STEP1 GOTO mine\nECHO 1> C:\\TEST\\STEP1\n" +
                      // Boot 1, FreeDOS as installed: the manual's steps.
                      batch_lines(steps.setting_up) +
                      "COPY C:\\" + steps.moved + " C:\\TEST\\AFTER.SYS\n"
                      "COPY C:\\CONFIG.SYS C:\\TEST\\SETUP.SYS\nCOPY C:\\AUTOEXEC.BAT C:\\TEST\\SETUP.BAT\n"
                      "COPY C:\\TEST\\TRY.* C:\\ZELKA\n"
                      // From the user's own configuration: ZELKA by its full path.
                      "C:\\DOS\\ZELKA.COM TRY /DELAY=0 > C:\\TEST\\TRY.OUT\n"
                      "ECHO ZELKA TRY came back>> C:\\TEST\\LOG.TXT\nC:\\TEST\\POWEROFF\n"
                      // Boot 2, the pair TRY, C:\DOS on its PATH: ZELKA by name.
                      ":mine\nECHO 2> C:\\TEST\\STEP2\nZELKA MINE /DELAY=0 > C:\\TEST\\MINE.OUT\n"
                      "ECHO ZELKA MINE came back>> C:\\TEST\\LOG.TXT\nC:\\TEST\\POWEROFF\n"
                      // Boot 3, MINE: the way back to FreeDOS's own layout.
                      ":back\nECHO 3> C:\\TEST\\STEP3\n" +
                      batch_lines(steps.way_back) +
                      "C:\\TEST\\REBOOT\n"
                      // Boot 4, FreeDOS's own layout again.
                      ":end\nC:\\TEST\\POWEROFF\n");
    ASSERT_EQ("", disk.build());
    BootOptions options;
    options.floppy = disk.folder() + "/ZELKA.IMG";
    ASSERT_EQ("", make_floppy(options.floppy));
    options.timeout_s = 90;

    BootOutcome o = boot(Emulator::Qemu, disk, options);
    ASSERT_EQ("", o.problem) << o.log;
    ASSERT_EQ("", disk.extract());
    EXPECT_EQ(expect::crlf(own_boot() + "boot with TRY\nOWNMARK=\n" + own_boot() + own_boot()),
              disk.read("TEST/LOG.TXT"))
        << "boot 1 as installed, 2 with TRY, 3 with MINE, 4 as installed again";
    EXPECT_EQ((std::vector<int>{0x1234, 0x1234, 0x1234}), o.reset_flags) << "ZELKA TRY, ZELKA MINE, REBOOT";
    EXPECT_TRUE(o.powered_off);

    // The manual's steps saved the user's own files as MINE, moved
    // FDCONFIG.SYS out of the way and installed MINE.
    const std::string fdconfig = expect::crlf(FDCONFIG), fdauto = expect::crlf(FDAUTO);
    EXPECT_EQ(fdconfig, disk.read("ZELKA/MINE.SYS"));
    EXPECT_EQ(fdauto, disk.read("ZELKA/MINE.BAT"));
    EXPECT_EQ(fdconfig, disk.read("TEST/AFTER.SYS")) << "FDCONFIG.SYS, moved out of the way";
    EXPECT_EQ(fdconfig, disk.read("TEST/SETUP.SYS")) << "CONFIG.SYS after the manual's steps";
    EXPECT_EQ(fdauto, disk.read("TEST/SETUP.BAT")) << "AUTOEXEC.BAT after the manual's steps";
    const long try_bat = static_cast<long>(expect::crlf(TRY_BAT).size());
    const long try_sys = static_cast<long>(expect::crlf(TRY_SYS).size());
    EXPECT_EQ(installed("Warm", "TRY", try_bat, try_sys), disk.read("TEST/TRY.OUT"));
    EXPECT_EQ(installed("Warm", "MINE", static_cast<long>(fdauto.size()), static_cast<long>(fdconfig.size())),
              disk.read("TEST/MINE.OUT"));
    // The way back: FreeDOS's own layout as it was installed, and its
    // FDAUTO.BAT left alone throughout.
    EXPECT_EQ(fdconfig, disk.read("FDCONFIG.SYS"));
    EXPECT_FALSE(disk.exists(steps.moved)) << "the way back leaves " << steps.moved;
    EXPECT_EQ(fdauto, disk.read("FDAUTO.BAT"));
    RecordProperty("seconds", std::to_string(o.seconds));
}

}  // namespace
