// The manual's SETTING UP steps, typed as they stand in its text, in their
// order, on a C: as users have it: their own hand-made startup files with
// C:\DOS on the PATH, without C:\DOS at all, or without an AUTOEXEC.BAT,
// and the release floppy as A:. Then a switch to every sample pair and back
// to the pair the manual saved: from the user's own configuration ZELKA is
// typed by the full path the manual gives, from a sample's by name on the
// PATH the sample sets. The user's own bytes come back exactly.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <regex>

#include "cases.h"
#include "dosbox_harness.h"
#include "manual_text.h"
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

// The PATH line of a batch file, as it sets the PATH when the PC starts.
std::string path_line(const std::string& batch) {
    for (const std::string& line : manual::lines_of(batch)) {
        std::string head = line.substr(0, 5);
        for (char& c : head) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (head == "PATH " || head == "PATH=") return line;
    }
    return "";
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string sample(const std::string& name) { return slurp(std::string(ZELKA_SAMPLES_DIR) + "/" + name); }

std::string installed(const std::string& bootname, long bat, long sys) {
    return expect::crlf(expect::panel("NoBoot", bootname, "C:\\ZELKA") +
                        expect::copy_ok("C:\\ZELKA\\" + bootname + ".BAT", "C:\\AUTOEXEC.BAT", bat) +
                        expect::copy_ok("C:\\ZELKA\\" + bootname + ".SYS", "C:\\CONFIG.SYS", sys) +
                        expect::delay_line(0));
}

// A user's PC before SETTING UP: its files on C:.
struct UserPc {
    std::string label;
    std::vector<PcFile> files;
    bool has(const std::string& path) const {
        for (const PcFile& f : files)
            if (upper(f.path) == upper(path)) return true;
        return false;
    }
    std::string file(const std::string& path) const {
        for (const PcFile& f : files)
            if (upper(f.path) == upper(path)) return f.bytes;
        return "";
    }
};

const std::vector<UserPc> USER_PCS = {
    {"C:\\DOS on the PATH",
     {{"AUTOEXEC.BAT", USER_AUTOEXEC}, {"CONFIG.SYS", USER_CONFIG}, {"DOS/HIMEM.SYS", USER_HIMEM}}},
    {"C:\\DOS, a PATH without it",
     {{"AUTOEXEC.BAT", "@echo off\r\npath c:\\wp51\r\n"}, {"CONFIG.SYS", USER_CONFIG}, {"DOS/HIMEM.SYS", USER_HIMEM}}},
    {"no C:\\DOS and a PATH without it",
     {{"AUTOEXEC.BAT", "@echo off\r\npath c:\\wp51;c:\\util\r\n"}, {"CONFIG.SYS", USER_CONFIG}}},
    {"no AUTOEXEC.BAT, the PATH as DOS starts", {{"CONFIG.SYS", USER_CONFIG}}},
    {"neither AUTOEXEC.BAT nor CONFIG.SYS", {}},
};

// C:\X.Y as the path on drive C: ("X.Y"), or "" for a path elsewhere.
std::string on_c(const std::string& dos_path) {
    if (upper(dos_path.substr(0, 3)) != "C:\\") return "";
    std::string p = dos_path.substr(3);
    for (char& c : p) c = c == '\\' ? '/' : c;
    return p;
}

// The manual's steps as the user of pc types them: every command, but a
// one-line file the manual has made with ECHO in place of a COPY that found
// nothing ("ECHO text>C:\ZELKA\MINE.BAT" after "COPY C:\AUTOEXEC.BAT
// C:\ZELKA\MINE.BAT") only where that COPY's file is missing. After each
// ZELKA run that installs a pair, a copy of the startup files into
// C:\LOGS\M<k>.*, and the pair's name in installs.
struct Typed {
    std::vector<std::string> commands;
    std::vector<std::string> installs;
    std::map<std::string, std::string> made;  // C: path -> the bytes its ECHO wrote, for the files made so
};
Typed as_typed(const std::vector<std::string>& written, const UserPc& pc) {
    Typed typed;
    const std::regex copy(R"(COPY +(\S+) +(\S+))", std::regex::icase);
    const std::regex echo(R"(ECHO (.*)>(\S+))", std::regex::icase);
    const std::regex zelka(R"(\S*ZELKA(\.COM)? +([A-Z0-9_]{1,8}) .*/NOBOOT.*)", std::regex::icase);
    std::map<std::string, std::string> copied_from;  // target -> source
    for (const std::string& c : written) {
        std::smatch m;
        if (std::regex_match(c, m, copy)) copied_from[upper(m[2])] = upper(m[1]);
        if (std::regex_match(c, m, echo) && copied_from.count(upper(m[2]))) {
            if (pc.has(on_c(copied_from[upper(m[2])]))) continue;
            typed.made[on_c(m[2])] = std::string(m[1]) + "\r\n";
        }
        typed.commands.push_back(c);
        if (std::regex_match(c, m, zelka)) {
            const std::string log = "C:\\LOGS\\M" + std::to_string(typed.installs.size());
            typed.commands.push_back("COPY C:\\AUTOEXEC.BAT " + log + ".BAT");
            typed.commands.push_back("COPY C:\\CONFIG.SYS " + log + ".SYS");
            typed.installs.push_back(upper(m[2]));
        }
    }
    return typed;
}

// What the PC's C: holds after the manual's steps and the switches.
void check_pc(const DosBoxBatch& batch, const UserPc& pc, const Typed& steps, const std::string& saved,
              const std::string& zelka_com, const std::vector<std::string>& samples) {
    ASSERT_EQ("", batch.problem());
    const DosOutcome& out = batch.outcome(0);
    // Last, ZELKA alone by its full path: its help screen.
    EXPECT_TRUE(out.finished) << zelka_com << " did not run\n" << batch.log();
    if (out.finished) {
        EXPECT_EQ(99, out.status);
        EXPECT_EQ(expect::crlf(expect::help()), out.output);
    }

    // The user's own files as the pair, or the one-line files the manual makes in place of missing ones.
    const auto own = [&](const std::string& startup, const std::string& pair) {
        if (pc.has(startup)) return pc.file(startup);
        auto made = steps.made.find(pair);
        return made == steps.made.end() ? std::string() : made->second;
    };
    const std::string mine_bat = own("AUTOEXEC.BAT", "ZELKA/" + saved + ".BAT");
    const std::string mine_sys = own("CONFIG.SYS", "ZELKA/" + saved + ".SYS");
    EXPECT_NE("", mine_bat) << "the manual makes no " << saved << ".BAT on a PC without AUTOEXEC.BAT";
    EXPECT_NE("", mine_sys) << "the manual makes no " << saved << ".SYS on a PC without CONFIG.SYS";

    EXPECT_EQ(slurp(ZELKA_COM_PATH), batch.read(0, on_c(zelka_com))) << "ZELKA.COM is not where the manual puts it";
    if (pc.has("DOS/HIMEM.SYS")) EXPECT_EQ(USER_HIMEM, batch.read(0, "DOS/HIMEM.SYS"));
    EXPECT_EQ(mine_bat, batch.read(0, "ZELKA/" + saved + ".BAT"));
    EXPECT_EQ(mine_sys, batch.read(0, "ZELKA/" + saved + ".SYS"));
    for (size_t k = 0; k < steps.installs.size(); ++k) {
        const std::string& name = steps.installs[k];
        const std::string log = "LOGS/M" + std::to_string(k);
        SCOPED_TRACE("the manual's ZELKA " + name);
        EXPECT_EQ(name == saved ? mine_bat : sample(name + ".BAT"), batch.read(0, log + ".BAT"));
        EXPECT_EQ(name == saved ? mine_sys : sample(name + ".SYS"), batch.read(0, log + ".SYS"));
    }
    EXPECT_EQ(mine_bat, batch.read(0, "LOGS/SETUP.BAT")) << "the manual's own steps did not end with the user's files";
    EXPECT_EQ(mine_sys, batch.read(0, "LOGS/SETUP.SYS"));
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::string bat = sample(samples[i] + ".BAT"), sys = sample(samples[i] + ".SYS");
        const std::string to = "LOGS/TO" + std::to_string(i), back = "LOGS/BACK" + std::to_string(i);
        EXPECT_EQ(bat, batch.read(0, "ZELKA/" + samples[i] + ".BAT")) << "as copied from A:";
        EXPECT_EQ(sys, batch.read(0, "ZELKA/" + samples[i] + ".SYS")) << "as copied from A:";
        EXPECT_EQ(installed(samples[i], static_cast<long>(bat.size()), static_cast<long>(sys.size())),
                  batch.read(0, to + ".OUT"))
            << zelka_com << " " << samples[i] << " on the user's own PATH";
        EXPECT_EQ("", batch.read(0, to + ".ERR")) << "ZELKA " << samples[i] << " did not end with 0";
        EXPECT_EQ(bat, batch.read(0, to + ".BAT"));
        EXPECT_EQ(sys, batch.read(0, to + ".SYS"));
        EXPECT_EQ(installed(saved, static_cast<long>(mine_bat.size()), static_cast<long>(mine_sys.size())),
                  batch.read(0, back + ".OUT"))
            << "ZELKA " << saved << " on the PATH of " << samples[i] << ".BAT";
        EXPECT_EQ("", batch.read(0, back + ".ERR")) << "ZELKA " << saved << " did not end with 0";
    }
    EXPECT_EQ(mine_bat, batch.read(0, "AUTOEXEC.BAT"));
    EXPECT_EQ(mine_sys, batch.read(0, "CONFIG.SYS"));
}

TEST(Manual, SettingUpKeepsTheUsersFilesAndZelkaInReachOfEveryPair) {
    // The commands of the manual's SETTING UP section, in their order.
    const std::vector<std::string> commands = manual::commands(manual::section(slurp(ZELKA_MANUAL_PATH), "SETTING UP"));
    ASSERT_FALSE(commands.empty()) << "no commands found in the manual's SETTING UP section";
    // The pair the manual saves the user's files as, and where it puts ZELKA.COM.
    std::string saved, zelka_com;
    const std::regex save(R"(COPY +C:\\AUTOEXEC\.BAT +C:\\ZELKA\\([A-Z0-9_]{1,8})\.BAT)", std::regex::icase);
    const std::regex put(R"(COPY +A:\\ZELKA\.COM +(C:\\\S+))", std::regex::icase);
    for (const std::string& c : commands) {
        std::smatch m;
        if (std::regex_match(c, m, save)) saved = upper(m[1]);
        if (std::regex_match(c, m, put)) zelka_com = upper(m[1]);
    }
    ASSERT_NE("", saved) << "SETTING UP never saves C:\\AUTOEXEC.BAT as a pair in C:\\ZELKA";
    ASSERT_NE("", zelka_com) << "SETTING UP never copies A:\\ZELKA.COM onto C:";
    if (zelka_com.back() == '\\' || zelka_com.find(".COM") == std::string::npos) zelka_com += "\\ZELKA.COM";
    const std::vector<std::string> samples = {"DOS", "GAMES", "WIN"};
    for (const std::string& s : samples) ASSERT_NE(s, saved) << "the user's files are saved under a sample's name";

    char tmpl[] = "/tmp/zelka-manual-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(tmpl));
    // Each PC with C: as a host folder, and as a FAT hard disk, where
    // DOSBox's own file system makes the copies as a DOS does.
    std::vector<std::unique_ptr<DosBoxBatch>> batches;
    std::vector<Typed> typed;
    for (size_t p = 0; p < USER_PCS.size(); ++p) {
        const UserPc& pc = USER_PCS[p];
        typed.push_back(as_typed(commands, pc));
        DosRun run;
        run.files = pc.files;
        run.directories = {"LOGS"};  // the test's own record of each step
        // At the prompt of the user's PC, as its AUTOEXEC.BAT left it (or
        // DOSBox's own PATH, Z:\, without one).
        run.commands = {"C:"};
        if (!path_line(pc.file("AUTOEXEC.BAT")).empty()) run.commands.push_back(path_line(pc.file("AUTOEXEC.BAT")));
        for (const std::string& c : typed.back().commands) run.commands.push_back(c);
        run.commands.push_back("COPY C:\\AUTOEXEC.BAT C:\\LOGS\\SETUP.BAT");
        run.commands.push_back("COPY C:\\CONFIG.SYS C:\\LOGS\\SETUP.SYS");
        for (size_t i = 0; i < samples.size(); ++i) {
            const std::string to = "C:\\LOGS\\TO" + std::to_string(i), back = "C:\\LOGS\\BACK" + std::to_string(i);
            const std::string sample_path = path_line(sample(samples[i] + ".BAT"));
            ASSERT_NE("", sample_path) << samples[i] << ".BAT sets no PATH";
            for (const std::string& c :
                 {zelka_com + " " + samples[i] + " /NOBOOT /DELAY=0 >" + to + ".OUT",
                  "IF ERRORLEVEL 1 ECHO not 0>" + to + ".ERR", "COPY C:\\AUTOEXEC.BAT " + to + ".BAT",
                  "COPY C:\\CONFIG.SYS " + to + ".SYS", sample_path,
                  "ZELKA " + saved + " /NOBOOT /DELAY=0 >" + back + ".OUT",
                  "IF ERRORLEVEL 1 ECHO not 0>" + back + ".ERR"})
                run.commands.push_back(c);
            // The restart: the PATH the user's own AUTOEXEC.BAT, now back, sets.
            const std::string mine_bat =
                pc.has("AUTOEXEC.BAT") ? pc.file("AUTOEXEC.BAT") : typed.back().made["ZELKA/" + saved + ".BAT"];
            run.commands.push_back(path_line(mine_bat).empty() ? "PATH Z:\\" : path_line(mine_bat));
        }
        run.commands.push_back("PATH Z:\\");  // DOSBox's own commands, for the harness
        run.commands.push_back("Y:");
        // Last, ZELKA alone by the full path the manual gives, its help.
        run.program = zelka_com;
        for (const char* c_image : {"", "hdd"}) {
            DosRun r = run;
            r.c_image = c_image;
            r.floppy = std::string(tmpl) + "/ZELKA" + std::to_string(batches.size()) + ".IMG";  // one each
            std::ofstream(r.floppy, std::ios::binary) << slurp(ZELKA_IMG_PATH);
            batches.push_back(std::make_unique<DosBoxBatch>(std::vector<DosRun>{r}));
        }
    }
    std::vector<DosBoxBatch*> all;
    for (auto& b : batches) all.push_back(b.get());
    DosBoxBatch::run_together(all);

    for (size_t n = 0; n < batches.size(); ++n) {
        SCOPED_TRACE(USER_PCS[n / 2].label + (n % 2 == 0 ? ", C: a host folder" : ", C: a FAT hard-disk image"));
        check_pc(*batches[n], USER_PCS[n / 2], typed[n / 2], saved, zelka_com, samples);
    }
    testfiles::remove_tree(tmpl);
}

}  // namespace
