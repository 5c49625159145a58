// The manual's SETTING UP steps, typed as they stand in its text, on a C:
// that holds the user's own hand-made startup files and the release floppy
// as A:. Then a switch to every sample pair and back to the pair the manual
// saved, each one typed as ZELKA on the PATH the configuration just
// installed sets: the user's own bytes come back exactly, and ZELKA is in
// reach from every configuration.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

#include "cases.h"
#include "dosbox_harness.h"
#include "test_files.h"

using testfiles::slurp;

namespace {

// The user's own files, as made by hand over the years: lower case, a tab,
// no line end after the last line of CONFIG.SYS, an end-of-file mark after
// AUTOEXEC.BAT's.
const std::string USER_AUTOEXEC =
    "@echo off\r\nprompt $p$g\r\npath c:\\dos;c:\\wp51\r\nset temp=c:\\temp\r\n"
    "c:\\dos\\smartdrv.exe\t2048\r\n\x1a";
const std::string USER_CONFIG = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\nBUFFERS=15\r\ndos=high";
const std::string USER_HIMEM = "not really HIMEM.SYS, but the user's own file in C:\\DOS\x1a\xff";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool is_underline(const std::string& line) {
    return !line.empty() && line.find_first_not_of('-') == std::string::npos;
}

// The commands of the manual's SETTING UP section: the lines its steps set
// apart, indented further than their text.
std::vector<std::string> setting_up_commands(const std::string& manual) {
    const std::vector<std::string> lines = lines_of(manual);
    std::vector<std::string> commands;
    size_t i = 0;
    while (i + 1 < lines.size() && !(lines[i] == "SETTING UP" && is_underline(lines[i + 1]))) ++i;
    for (i += 2; i + 1 < lines.size() && !is_underline(lines[i + 1]); ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, 7, "       ") == 0 && line.find_first_not_of(' ') != std::string::npos)
            commands.push_back(line.substr(line.find_first_not_of(' ')));
    }
    return commands;
}

// The PATH line of a batch file, as it sets the PATH when the PC starts.
std::string path_line(const std::string& batch) {
    for (const std::string& line : lines_of(batch)) {
        std::string head = line.substr(0, 5);
        for (char& c : head) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (head == "PATH " || head == "PATH=") return line;
    }
    return "";
}

std::string sample(const std::string& name) { return slurp(std::string(ZELKA_SAMPLES_DIR) + "/" + name); }

std::string installed(const std::string& bootname, long bat, long sys) {
    return expect::crlf(expect::panel("NoBoot", bootname, "C:\\ZELKA") +
                        expect::copy_ok("C:\\ZELKA\\" + bootname + ".BAT", "C:\\AUTOEXEC.BAT", bat) +
                        expect::copy_ok("C:\\ZELKA\\" + bootname + ".SYS", "C:\\CONFIG.SYS", sys) +
                        expect::delay_line(0));
}

TEST(Manual, SettingUpKeepsTheUsersFilesAndZelkaOnThePathOfEveryPair) {
    const std::vector<std::string> commands = setting_up_commands(slurp(ZELKA_MANUAL_PATH));
    ASSERT_FALSE(commands.empty()) << "no commands found in the manual's SETTING UP section";
    // The pair the manual saves the user's files as.
    std::string saved;
    const std::regex save(R"(COPY +C:\\AUTOEXEC\.BAT +C:\\ZELKA\\([A-Z0-9_]{1,8})\.BAT)", std::regex::icase);
    for (const std::string& c : commands) {
        std::smatch m;
        if (std::regex_match(c, m, save)) saved = m[1];
    }
    ASSERT_NE("", saved) << "SETTING UP never saves C:\\AUTOEXEC.BAT as a pair in C:\\ZELKA";
    for (char& c : saved) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const std::vector<std::string> samples = {"DOS", "GAMES", "WIN"};
    for (const std::string& s : samples) ASSERT_NE(s, saved) << "the user's files are saved under a sample's name";

    char tmpl[] = "/tmp/zelka-manual-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(tmpl));
    const std::string image = std::string(tmpl) + "/ZELKA.IMG";
    std::ofstream(image, std::ios::binary) << slurp(ZELKA_IMG_PATH);

    DosRun run;
    run.floppy = image;
    run.files = {{"AUTOEXEC.BAT", USER_AUTOEXEC}, {"CONFIG.SYS", USER_CONFIG}, {"DOS/HIMEM.SYS", USER_HIMEM}};
    run.directories = {"LOGS"};  // the test's own record of each step
    // At the prompt of the user's PC, as its AUTOEXEC.BAT left it.
    run.commands = {"C:", path_line(USER_AUTOEXEC)};
    for (const std::string& c : commands) run.commands.push_back(c);
    run.commands.push_back("COPY C:\\AUTOEXEC.BAT C:\\LOGS\\SETUP.BAT");
    run.commands.push_back("COPY C:\\CONFIG.SYS C:\\LOGS\\SETUP.SYS");
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::string to = "C:\\LOGS\\TO" + std::to_string(i), back = "C:\\LOGS\\BACK" + std::to_string(i);
        const std::string sample_path = path_line(sample(samples[i] + ".BAT"));
        ASSERT_NE("", sample_path) << samples[i] << ".BAT sets no PATH";
        for (const std::string& c :
             {"ZELKA " + samples[i] + " /NOBOOT /DELAY=0 >" + to + ".OUT", "IF ERRORLEVEL 1 ECHO not 0>" + to + ".ERR",
              "COPY C:\\AUTOEXEC.BAT " + to + ".BAT", "COPY C:\\CONFIG.SYS " + to + ".SYS", sample_path,
              "ZELKA " + saved + " /NOBOOT /DELAY=0 >" + back + ".OUT", "IF ERRORLEVEL 1 ECHO not 0>" + back + ".ERR",
              path_line(USER_AUTOEXEC)})
            run.commands.push_back(c);
    }
    run.commands.push_back("PATH Z:\\");  // DOSBox's own commands, for the harness
    run.commands.push_back("Y:");
    // Last, ZELKA alone, which the manual names as the way to its help.
    run.program = "C:\\DOS\\ZELKA.COM";

    // C: as a host folder, and as a FAT hard disk, where DOSBox's own file
    // system makes the copies as a DOS does.
    DosRun on_image = run;
    on_image.c_image = "hdd";
    on_image.floppy = std::string(tmpl) + "/ZELKA2.IMG";  // a floppy for each DOSBox
    std::ofstream(on_image.floppy, std::ios::binary) << slurp(ZELKA_IMG_PATH);
    DosBoxBatch folder({run}), disk({on_image});
    DosBoxBatch::run_together({&folder, &disk});
    for (const DosBoxBatch* drive : {&folder, &disk}) {
        SCOPED_TRACE(drive == &folder ? "C: a host folder" : "C: a FAT hard-disk image");
        const DosBoxBatch& batch = *drive;
        ASSERT_EQ("", batch.problem());
        const DosOutcome& out = batch.outcome(0);
        ASSERT_TRUE(out.finished) << batch.log();
        EXPECT_EQ(99, out.status);
        EXPECT_EQ(expect::crlf(expect::help()), out.output);

        EXPECT_EQ(slurp(ZELKA_COM_PATH), batch.read(0, "DOS/ZELKA.COM")) << "ZELKA.COM is not where the manual puts it";
        EXPECT_EQ(USER_HIMEM, batch.read(0, "DOS/HIMEM.SYS"));
        EXPECT_EQ(USER_AUTOEXEC, batch.read(0, "ZELKA/" + saved + ".BAT"));
        EXPECT_EQ(USER_CONFIG, batch.read(0, "ZELKA/" + saved + ".SYS"));
        EXPECT_EQ(USER_AUTOEXEC, batch.read(0, "LOGS/SETUP.BAT")) << "the manual's own steps did not end with the user's files";
        EXPECT_EQ(USER_CONFIG, batch.read(0, "LOGS/SETUP.SYS"));
        for (size_t i = 0; i < samples.size(); ++i) {
            const std::string bat = sample(samples[i] + ".BAT"), sys = sample(samples[i] + ".SYS");
            const std::string to = "LOGS/TO" + std::to_string(i), back = "LOGS/BACK" + std::to_string(i);
            EXPECT_EQ(bat, batch.read(0, "ZELKA/" + samples[i] + ".BAT")) << "as copied from A:";
            EXPECT_EQ(sys, batch.read(0, "ZELKA/" + samples[i] + ".SYS")) << "as copied from A:";
            EXPECT_EQ(installed(samples[i], static_cast<long>(bat.size()), static_cast<long>(sys.size())),
                      batch.read(0, to + ".OUT"))
                << "ZELKA " << samples[i] << " from the user's PATH";
            EXPECT_EQ("", batch.read(0, to + ".ERR")) << "ZELKA " << samples[i] << " did not end with 0";
            EXPECT_EQ(bat, batch.read(0, to + ".BAT"));
            EXPECT_EQ(sys, batch.read(0, to + ".SYS"));
            EXPECT_EQ(installed(saved, static_cast<long>(USER_AUTOEXEC.size()), static_cast<long>(USER_CONFIG.size())),
                      batch.read(0, back + ".OUT"))
                << "ZELKA " << saved << " on the PATH of " << samples[i] << ".BAT";
            EXPECT_EQ("", batch.read(0, back + ".ERR")) << "ZELKA " << saved << " did not end with 0";
        }
        EXPECT_EQ(USER_AUTOEXEC, batch.read(0, "AUTOEXEC.BAT"));
        EXPECT_EQ(USER_CONFIG, batch.read(0, "CONFIG.SYS"));
    }
    std::string cleanup = std::string("rm -rf '") + tmpl + "'";
    EXPECT_EQ(0, ::system(cleanup.c_str()));
}

}  // namespace
