// The manual's SETTING UP on FreeDOS, both as FreeDOS 1.3 installs it and
// with the classic CONFIG.SYS and AUTOEXEC.BAT. As installed, the DOS reads
// C:\FDCONFIG.SYS ahead of CONFIG.SYS, its SHELL line starts C:\FDAUTO.BAT,
// and there is neither CONFIG.SYS nor AUTOEXEC.BAT: the steps then take the
// branch OWN STARTUP FILES in place of the step that sends the reader there.
// The steps run as the manual writes them, with the ZELKA floppy in A:;
// then a switch to a pair and back to MINE, and (as installed) the way back
// to FreeDOS's own layout, each across a real restart. Every boot shows
// which driver its CONFIG.SYS or FDCONFIG.SYS loaded (CFGMARK.SYS) and what
// the user's own batch file did (a SET, an ECHO).
//
// The commands run from a batch file, as the boot suite runs every command:
// none of them holds a %, asks a question or depends on being typed at the
// prompt, so FreeCOM carries them out just as if they were typed; sending
// each key through QEMU's monitor would prove no more and take far longer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "boot_harness.h"
#include "boot_tools.h"
#include "cases.h"
#include "disk_image.h"
#include "dos_source.h"
#include "manual_text.h"
#include "test_files.h"

using testfiles::slurp;

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// The user's own files, with a marker driver for the configuration file
// to load and, at the end of the batch file, the hand-over to the test's
// own steps (C:\TEST\NEXT.BAT stands in for the user at the prompt).
const std::string OWN_BATCH =
    "@ECHO OFF\nSET DOSDIR=C:\\FREEDOS\nPATH %DOSDIR%\\BIN\nSET OWNMARK=YES\n"
    "ECHO own batch file ran>> C:\\TEST\\LOG.TXT\nC:\\TEST\\NEXT.BAT\n";
// As FreeDOS 1.3 installs it: FDCONFIG.SYS starts FDAUTO.BAT.
const std::string FDCONFIG =
    "!LASTDRIVE=Z\n!BUFFERS=20\n!FILES=40\nDEVICE=C:\\TEST\\CFGMARK.SYS OWN\n"
    "SHELL=C:\\FREEDOS\\BIN\\COMMAND.COM C:\\FREEDOS\\BIN /E:1024 /P=C:\\FDAUTO.BAT\n";
// The classic layout: C:\COMMAND.COM, which starts AUTOEXEC.BAT.
const std::string CLASSIC_CONFIG = "FILES=40\nBUFFERS=20\nDEVICE=C:\\TEST\\CFGMARK.SYS OWN\n";

struct Layout {
    std::string label;
    std::string config_name, config;  // the configuration file the DOS reads, and what it holds
    std::string batch_name;           // the batch file it starts (holding OWN_BATCH)
    bool own_file_first;              // read ahead of CONFIG.SYS: the manual's OWN STARTUP FILES
};
void PrintTo(const Layout& l, std::ostream* os) { *os << l.label; }

const Layout LAYOUTS[] = {
    {"AsInstalled", "FDCONFIG.SYS", FDCONFIG, "FDAUTO.BAT", true},
    {"Classic", "CONFIG.SYS", CLASSIC_CONFIG, "AUTOEXEC.BAT", false},
};

// The pair TRY that the manual makes without an editor, as its batch file
// holds it with the hand-over to the test's next step added.
const std::string TRY_BAT = "@ECHO OFF\nPATH C:\\DOS\nECHO This is the pair TRY.\nC:\\TEST\\NEXT.BAT\n";


// What a boot of the user's own configuration writes into C:\TEST\LOG.TXT:
// the user's ECHO, the driver of their configuration file, their variable.
std::string own_boot() { return "own batch file ran\nboot with OWN\nOWNMARK=YES\n"; }

// The lines of text joined as batch lines.
std::string batch_lines(const std::vector<std::string>& commands) {
    std::string lines;
    for (const std::string& c : commands) lines += c + "\n";
    return lines;
}

// The command the manual gives to tell FreeDOS ("First type VER /R").
std::string ver_command(const std::string& text) {
    std::smatch m;
    const std::string setting_up = batch_lines(manual::section(text, "SETTING UP"));
    return std::regex_search(setting_up, m, std::regex(R"(First type (VER( /\S+)?))")) ? std::string(m[1]) : "";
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
    const std::string zelka_com = std::string(BOOT_TOOLS).substr(0, std::string(BOOT_TOOLS).find('|'));
    try {
        const DiskImage floppy = DiskImage::floppy(image, "ZELKA");
        bool ok = floppy.put_file(zelka_com, "ZELKA.COM") && floppy.make_dir("ZELKA");
        for (const auto& e : std::filesystem::directory_iterator(ZELKA_SAMPLES_DIR)) {
            const std::string name = e.path().filename().string();
            const std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
            if (ext == ".BAT" || ext == ".SYS") ok = ok && floppy.put_file(e.path().string(), "ZELKA/" + name);
        }
        if (ok) return "";
    } catch (const std::exception&) {
    }
    return "cannot make the floppy " + image + " from " + zelka_com + " and " + ZELKA_SAMPLES_DIR;
}

// The commands a FreeDOS user types: the steps of SETTING UP, and the way
// back to FreeDOS's own layout where there is one.
struct TypedSteps {
    std::vector<std::string> setting_up, way_back;
    std::string moved;  // the name FDCONFIG.SYS is given to move it out of the way
    std::string problem;
};
// As FreeDOS installs it: the FreeDOS part of OWN STARTUP FILES (all its
// blocks of commands but the last) in place of the step of SETTING UP that
// names that section; the last block is the way back.
TypedSteps freedos_steps(const std::string& text) {
    TypedSteps s;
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

// The steps of SETTING UP on a PC that has both its CONFIG.SYS and its
// AUTOEXEC.BAT: every command but the one-line files the manual makes only
// where a COPY found nothing.
TypedSteps classic_steps(const std::string& text) {
    TypedSteps s;
    const std::regex copy(R"(COPY +\S+ +(\S+))", std::regex::icase);
    const std::regex echo(R"(ECHO .*>(\S+))", std::regex::icase);
    std::set<std::string> copied;
    for (const std::string& c : manual::commands(manual::section(text, "SETTING UP"))) {
        std::smatch m;
        if (std::regex_match(c, m, copy)) copied.insert(upper(m[1]));
        if (std::regex_match(c, m, echo) && copied.count(upper(m[1]))) continue;
        s.setting_up.push_back(c);
    }
    return s;
}

// What ZELKA NAME /DELAY=0 writes before its warm restart.
std::string installed(const std::string& name, long bat, long sys) {
    return expect::crlf(expect::panel("Warm", name, "C:\\ZELKA") +
                        expect::copy_ok("C:\\ZELKA\\" + name + ".BAT", "C:\\AUTOEXEC.BAT", bat) +
                        expect::copy_ok("C:\\ZELKA\\" + name + ".SYS", "C:\\CONFIG.SYS", sys) + expect::delay_line(0) +
                        "WARM Booting\n");
}

class OnFreeDos : public ::testing::TestWithParam<Layout> {};

TEST_P(OnFreeDos, SettingUpSwitchesAndComesBackWithTheUsersOwnFiles) {
    const Layout& layout = GetParam();
    const std::string missing = emulator_missing(Emulator::Qemu);
    if (!missing.empty()) GTEST_SKIP() << "cannot boot:" << missing;
    ASSERT_EQ("", user_boot_disk()) << "this test makes a FreeDOS disk of its own: unset ZELKA_BOOT_DISK";
    const std::string text = slurp(ZELKA_MANUAL_PATH);
    const TypedSteps steps = layout.own_file_first ? freedos_steps(text) : classic_steps(text);
    ASSERT_EQ("", steps.problem);
    const std::string ver = ver_command(text);
    ASSERT_NE("", ver) << "SETTING UP gives no VER command to tell the DOS";
    ASSERT_FALSE(steps.setting_up.empty());

    BootDisk disk;
    put_tools(disk);
    disk.put_program(std::string(getenv("ZELKA_FREEDOS")) + "/COMMAND.COM", "FREEDOS/BIN");
    disk.put_text(layout.config_name, layout.config);
    disk.put_text(layout.batch_name, OWN_BATCH);
    // Each boot: what it started with, then the next step, as the files in
    // C:\TEST that the steps before made tell.
    disk.put_text("TEST/NEXT.BAT",
                  "@ECHO OFF\nC:\\TEST\\CFGSHOW boot with>> C:\\TEST\\LOG.TXT\n"
                  "ECHO OWNMARK=%OWNMARK%>> C:\\TEST\\LOG.TXT\n"
                  "IF EXIST C:\\TEST\\STEP3 GOTO end\nIF EXIST C:\\TEST\\STEP2 GOTO back\n"
                  "IF EXIST C:\\TEST\\STEP1 GOTO mine\nECHO 1> C:\\TEST\\STEP1\n" +
                      // Boot 1, the user's own layout: the manual's steps.
                      batch_lines(steps.setting_up) +
                      (steps.moved.empty() ? "" : "COPY C:\\" + steps.moved + " C:\\TEST\\MOVED.SYS\n") +
                      "COPY C:\\CONFIG.SYS C:\\TEST\\SETUP.SYS\nCOPY C:\\AUTOEXEC.BAT C:\\TEST\\SETUP.BAT\n" +
                      ver + " > C:\\TEST\\VER.TXT\n"
                      // The pair TRY as the manual made it, and the hand-over to the next step.
                      "ECHO C:\\TEST\\NEXT.BAT>>C:\\ZELKA\\TRY.BAT\n"
                      // From the user's own configuration: ZELKA by its full path.
                      "C:\\DOS\\ZELKA.COM TRY /DELAY=0 > C:\\TEST\\TRY.OUT\n"
                      "ECHO ZELKA TRY came back>> C:\\TEST\\LOG.TXT\nC:\\TEST\\POWEROFF\n"
                      // Boot 2, the pair TRY, C:\DOS on its PATH: ZELKA by name.
                      ":mine\nECHO 2> C:\\TEST\\STEP2\nZELKA MINE /DELAY=0 > C:\\TEST\\MINE.OUT\n"
                      "ECHO ZELKA MINE came back>> C:\\TEST\\LOG.TXT\nC:\\TEST\\POWEROFF\n"
                      // Boot 3, MINE: the way back to FreeDOS's own layout, if any.
                      ":back\nECHO 3> C:\\TEST\\STEP3\n" +
                      (steps.way_back.empty() ? "" : batch_lines(steps.way_back) + "C:\\TEST\\REBOOT\n") +
                      // Boot 4, FreeDOS's own layout again.
                      ":end\nC:\\TEST\\POWEROFF\n");
    ASSERT_EQ("", disk.build());
    BootOptions options;
    options.floppy = disk.folder() + "/ZELKA.IMG";
    ASSERT_EQ("", make_floppy(options.floppy));
    // Four boots, only bounded against a hang: a host busy with other work
    // (two whole suites at once) has taken more than 90 s.
    options.timeout_s = 200;

    BootOutcome o = boot(Emulator::Qemu, disk, options);
    ASSERT_EQ("", o.problem) << o.log;
    ASSERT_EQ("", disk.extract());
    const bool back = !steps.way_back.empty();
    EXPECT_EQ(expect::crlf(own_boot() + "boot with OWN\nOWNMARK=\n" + own_boot() + (back ? own_boot() : "")),
              disk.read("TEST/LOG.TXT"))
        << "boot 1 as the user had it, 2 with TRY, 3 with MINE" << (back ? ", 4 after the way back" : "");
    EXPECT_EQ(std::vector<int>(back ? 3 : 2, 0x1234), o.reset_flags)
        << "ZELKA TRY, ZELKA MINE" << (back ? ", REBOOT" : "");
    EXPECT_TRUE(o.powered_off);

    // The manual's steps saved the user's own files as MINE, moved a
    // configuration file read ahead of CONFIG.SYS out of the way, and left
    // MINE installed.
    const std::string config = expect::crlf(layout.config), batch = expect::crlf(OWN_BATCH);
    EXPECT_EQ(config, disk.read("ZELKA/MINE.SYS"));
    EXPECT_EQ(batch, disk.read("ZELKA/MINE.BAT"));
    if (!steps.moved.empty()) EXPECT_EQ(config, disk.read("TEST/MOVED.SYS")) << "as moved out of the way";
    EXPECT_EQ(config, disk.read("TEST/SETUP.SYS")) << "CONFIG.SYS after the manual's steps";
    EXPECT_EQ(batch, disk.read("TEST/SETUP.BAT")) << "AUTOEXEC.BAT after the manual's steps";
    EXPECT_NE(std::string::npos, disk.read("TEST/VER.TXT").find("FreeDOS")) << ver << ":\n" << disk.read("TEST/VER.TXT");
    // TRY: the user's own configuration file (on FreeDOS with a SHELL line
    // that starts AUTOEXEC.BAT), the batch file the manual's ECHO lines wrote.
    EXPECT_EQ(expect::crlf(TRY_BAT), disk.read("ZELKA/TRY.BAT"));
    EXPECT_EQ(0u, disk.read("ZELKA/TRY.SYS").find(config)) << disk.read("ZELKA/TRY.SYS");
    const long try_bat = static_cast<long>(expect::crlf(TRY_BAT).size());
    const long try_sys = static_cast<long>(disk.read("ZELKA/TRY.SYS").size());
    EXPECT_EQ(installed("TRY", try_bat, try_sys), disk.read("TEST/TRY.OUT"));
    EXPECT_EQ(installed("MINE", static_cast<long>(batch.size()), static_cast<long>(config.size())),
              disk.read("TEST/MINE.OUT"));
    // The user's own files where they were: after the way back as FreeDOS
    // installed them, else as ZELKA MINE put them back.
    EXPECT_EQ(config, disk.read(layout.config_name));
    EXPECT_EQ(batch, disk.read(layout.batch_name));
    if (!steps.moved.empty()) EXPECT_FALSE(disk.exists(steps.moved)) << "the way back leaves " << steps.moved;
    RecordProperty("seconds", std::to_string(o.seconds));
}

std::string layout_label(const ::testing::TestParamInfo<Layout>& info) { return info.param.label; }

INSTANTIATE_TEST_SUITE_P(Manual, OnFreeDos, ::testing::ValuesIn(LAYOUTS), layout_label);

}  // namespace
