#include "cases.h"

using namespace expect;

namespace {

const std::string AUTOEXEC = "C:\\AUTOEXEC.BAT";
const std::string CONFIG = "C:\\CONFIG.SYS";

// A realistic pair as users keep them.
const std::string DOS_BAT =
    "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\UTIL\r\nSET TEMP=C:\\TEMP\r\n"
    "LH C:\\DOS\\MOUSE.COM\r\nLH C:\\DOS\\SMARTDRV.EXE 2048\r\n";
const std::string DOS_SYS =
    "DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\DOS\\EMM386.EXE NOEMS\r\nDOS=HIGH,UMB\r\n"
    "FILES=40\r\nBUFFERS=20\r\n";
const std::string OLD_AUTOEXEC = "@ECHO OFF\r\nREM the configuration before\r\n";
const std::string OLD_CONFIG = "FILES=20\r\n";

std::vector<PcFile> pair_in(const std::string& dir, const std::string& name,
                            const std::string& bat, const std::string& sys) {
    std::string prefix = dir.empty() ? "" : dir + "/";
    return {{prefix + name + ".BAT", bat}, {prefix + name + ".SYS", sys}};
}

std::vector<PcFile> with_old(std::vector<PcFile> files) {
    files.push_back({"AUTOEXEC.BAT", OLD_AUTOEXEC});
    files.push_back({"CONFIG.SYS", OLD_CONFIG});
    return files;
}

std::vector<PcFile> installed(const std::string& bat, const std::string& sys) {
    return {{"AUTOEXEC.BAT", bat}, {"CONFIG.SYS", sys}};
}

std::string both_ok(const std::string& dir) {
    return copy_ok(dir + "DOS.BAT", AUTOEXEC, static_cast<long>(DOS_BAT.size())) +
           copy_ok(dir + "DOS.SYS", CONFIG, static_cast<long>(DOS_SYS.size()));
}

std::string repeat(const std::string& piece, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += piece;
    return all;
}

// The usual PC: the DOS pair in C:\ZELKA, an older pair installed; its root
// as it was, and with the DOS pair installed.
std::vector<PcFile> usual_pc() { return with_old(pair_in("ZELKA", "DOS", DOS_BAT, DOS_SYS)); }
std::vector<PcFile> unchanged() { return installed(OLD_AUTOEXEC, OLD_CONFIG); }
std::vector<PcFile> dos_installed() { return installed(DOS_BAT, DOS_SYS); }

// Any run: drive C: before and after, the status and the whole output.
RunCase run(const std::string& label, const std::vector<std::string>& args, const std::vector<PcFile>& files,
            int status, const std::string& output, const std::vector<PcFile>& after) {
    return RunCase(label).with_args(args).with_files(files).with_status(status).with_output(output).with_after(after);
}

// On the usual PC, ends with status 99 and leaves its files as they were.
RunCase halts(const std::string& label, const std::vector<std::string>& args, const std::string& output) {
    return run(label, args, usual_pc(), 99, output, unchanged());
}

// On the usual PC, installs the DOS pair and ends with status 0.
RunCase installs_dos(const std::string& label, const std::vector<std::string>& args, const std::string& output) {
    return run(label, args, usual_pc(), 0, output, dos_installed());
}

// On the usual PC, installs the DOS pair, asks, and reads `keys` as the answer.
RunCase answers(const std::string& label, const std::vector<std::string>& args, const std::string& keys,
                int status, const std::string& output) {
    RunCase r = installs_dos(label, args, output);
    r.input = keys;
    r.status = status;
    return r;
}

std::vector<RunCase> make_cases() {
    const std::vector<PcFile> pc = usual_pc();
    const std::vector<PcFile> dos = dos_installed();
    const std::string installs = panel("NoBoot", "DOS", "C:\\ZELKA") + both_ok("C:\\ZELKA\\");
    const std::string big_bat = sample_bytes(70001, 1);
    const std::string big_sys = sample_bytes(3 * 1024, 2);
    const std::vector<std::string> nodelay = {"DOS", "/NOBOOT", "/DELAY=0"};

    std::vector<RunCase> c;
    // Help gate.
    c.push_back(halts("no argument", {}, help()));
    c.push_back(halts("options only", {"/NOBOOT"}, help()));
    c.push_back(halts("quoted blanks alone", {"  "}, help()));
    c.push_back(halts("blanks after a name", {"DOS", " \t "}, help()));
    c.push_back(halts("help ignores BOOTDIR", {}, help()).with_bootdir("C:\\ELSEWHERE"));

    // Rejected arguments: nothing shown but the two lines, nothing touched.
    c.push_back(halts("nine-letter name", {"toolongnm"}, name_error("TOOLONGNM")));
    c.push_back(halts("unknown switch", {"DOS", "/warmx"}, command_error("/WARMX")));
    c.push_back(halts("/BOOTDIR without =", {"DOS", "/bootdir"}, command_error("/BOOTDIR")));
    c.push_back(halts("slash alone", {"/"}, command_error("/")));
    c.push_back(halts("bad third argument", {"DOS", "/NOBOOT", " /Fast "}, command_error("/FAST")));
    c.push_back(halts("/BOOTDIR above the root", {"DOS", "/BOOTDIR=C:\\..\\X"}, directory_error("/BOOTDIR=C:\\..\\X")));
    c.push_back(halts("/BOOTDIR on an invalid drive", {"DOS", "/BOOTDIR=Q:PAIRS"}, directory_error("/BOOTDIR=Q:PAIRS")));

    // Installing a pair.
    c.push_back(installs_dos("DOS /NOBOOT /DELAY=0", nodelay, installs + delay_line(0)));
    c.push_back(installs_dos("switches in any case", {"dos", "/nOboOt", "/dElAy=0"}, installs + delay_line(0)));
    c.push_back(run("into an empty root", nodelay, pair_in("ZELKA", "DOS", DOS_BAT, DOS_SYS), 0,
                    installs + delay_line(0), dos));
    c.push_back(run("files above 64 KiB", {"BIG", "/NOBOOT", "/DELAY=0"}, with_old(pair_in("ZELKA", "BIG", big_bat, big_sys)), 0,
                    panel("NoBoot", "BIG", "C:\\ZELKA") + copy_ok("C:\\ZELKA\\BIG.BAT", AUTOEXEC, 70001) +
                        copy_ok("C:\\ZELKA\\BIG.SYS", CONFIG, 3 * 1024) + delay_line(0),
                    installed(big_bat, big_sys)));
    c.push_back(installs_dos("delay 1500 shows 1 second", {"DOS", "/NOBOOT", "/DELAY=1500"}, installs + delay_line(1)));
    c.push_back(installs_dos("negative delay", {"DOS", "/NOBOOT", "/DELAY=-1500"}, installs + delay_line(-1)));
    c.push_back(installs_dos("delay text with letters", {"DOS", "/NOBOOT", "/DELAY=999MS"}, installs + delay_line(0)));
    c.push_back(installs_dos("last name wins", {"ONE", "DOS", "/NOBOOT", "/DELAY=0"}, installs + delay_line(0)));

    // Failed copies: nothing is rolled back.
    c.push_back(halts("missing .BAT", {"NONE", "/NOBOOT", "/DELAY=0"},
                      panel("NoBoot", "NONE", "C:\\ZELKA") + copy_fail("C:\\ZELKA\\NONE.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1)));
    const std::string half_copied = panel("Warm", "HALF", "C:\\ZELKA") +
                                    copy_ok("C:\\ZELKA\\HALF.BAT", AUTOEXEC, static_cast<long>(DOS_BAT.size())) +
                                    copy_fail("C:\\ZELKA\\HALF.SYS", CONFIG, "CONFIG.SYS", -1);
    c.push_back(run("missing .SYS", {"HALF", "/DELAY=0"}, with_old({{"ZELKA/HALF.BAT", DOS_BAT}}), 99, half_copied,
                    installed(DOS_BAT, OLD_CONFIG)));
    c.push_back(run("missing .SYS, no CONFIG.SYS", {"HALF", "/DELAY=0"}, {{"ZELKA/HALF.BAT", DOS_BAT}}, 99, half_copied,
                    {{"AUTOEXEC.BAT", DOS_BAT}})
                    .with_absent({"CONFIG.SYS"}));
    c.push_back(run("empty .BAT", {"EMPTY"}, with_old(pair_in("ZELKA", "EMPTY", "", DOS_SYS)), 99,
                    panel("Warm", "EMPTY", "C:\\ZELKA") + copy_fail("C:\\ZELKA\\EMPTY.BAT", AUTOEXEC, "AUTOEXEC.BAT", 0),
                    installed("", OLD_CONFIG)));
    c.push_back(halts("-WARM is a name", {"-warm", "/DELAY=0"},
                      panel("Warm", "-WARM", "C:\\ZELKA") + copy_fail("C:\\ZELKA\\-WARM.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1)));

    // Files the program cannot use, and a source that is its own destination.
    const std::string first_copy = panel("NoBoot", "DOS", "C:\\ZELKA") +
                                   copy_ok("C:\\ZELKA\\DOS.BAT", AUTOEXEC, static_cast<long>(DOS_BAT.size()));
    c.push_back(run("CONFIG.SYS is a directory", nodelay,
                    {{"ZELKA/DOS.BAT", DOS_BAT}, {"ZELKA/DOS.SYS", DOS_SYS}, {"CONFIG.SYS/KEEP.TXT", "x"}}, 99,
                    first_copy + copy_fail("C:\\ZELKA\\DOS.SYS", CONFIG, "CONFIG.SYS", -1),
                    {{"AUTOEXEC.BAT", DOS_BAT}, {"CONFIG.SYS/KEEP.TXT", "x"}}));
    c.push_back(run("DOS.SYS is a directory", nodelay,
                    {{"ZELKA/DOS.BAT", DOS_BAT}, {"ZELKA/DOS.SYS/KEEP.TXT", "x"}, {"CONFIG.SYS", OLD_CONFIG}}, 99,
                    first_copy + copy_fail("C:\\ZELKA\\DOS.SYS", CONFIG, "CONFIG.SYS", -1),
                    {{"AUTOEXEC.BAT", DOS_BAT}, {"CONFIG.SYS", OLD_CONFIG}}));
    c.push_back(run("source and destination the same file", {"AUTOEXEC", "/BOOTDIR=C:\\", "/NOBOOT", "/DELAY=0"},
                    {{"AUTOEXEC.BAT", DOS_BAT}, {"AUTOEXEC.SYS", DOS_SYS}, {"CONFIG.SYS", OLD_CONFIG}}, 0,
                    panel("NoBoot", "AUTOEXEC", "C:\\") +
                        copy_ok("C:\\AUTOEXEC.BAT", AUTOEXEC, static_cast<long>(DOS_BAT.size())) +
                        copy_ok("C:\\AUTOEXEC.SYS", CONFIG, static_cast<long>(DOS_SYS.size())) + delay_line(0),
                    dos));
    // Too long to resolve within 80 bytes: the copy names the value itself.
    const std::string long_dir = "C:\\" + std::string(87, 'D');
    static const std::string long_value = "c:\\" + std::string(87, 'd');
    c.push_back(halts("BOOTDIR too long to resolve", nodelay,
                      panel("NoBoot", "DOS", long_dir) + copy_fail(long_dir + "\\DOS.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1))
                    .with_bootdir(long_value.c_str()));

    // Too long to hold: cut, the value would name C:\PAIRS instead of C:\ZELKA.
    static const std::string cut_value = "C:\\PAIRS" + repeat("\\.", 123) + "\\..\\ZELKA";
    const std::string cut_dir = cut_value.substr(0, 254);
    std::vector<PcFile> two_pairs = with_old(pair_in("PAIRS", "DOS", DOS_BAT, DOS_SYS));
    for (const PcFile& f : pair_in("ZELKA", "DOS", DOS_BAT, DOS_SYS)) two_pairs.push_back(f);
    c.push_back(run("BOOTDIR too long to hold", nodelay, two_pairs, 99,
                    panel("NoBoot", "DOS", cut_dir) + copy_fail(cut_dir, AUTOEXEC, "AUTOEXEC.BAT", -1), unchanged())
                    .with_bootdir(cut_value.c_str()));

    // Where the pairs are found.
    const std::vector<PcFile> in_pairs = with_old(pair_in("PAIRS", "DOS", DOS_BAT, DOS_SYS));
    const std::vector<PcFile> in_work_pairs = with_old(pair_in("WORK/PAIRS", "DOS", DOS_BAT, DOS_SYS));
    const std::string from_pairs = panel("NoBoot", "DOS", "C:\\PAIRS") + both_ok("C:\\PAIRS\\") + delay_line(0);
    const std::string from_work_pairs =
        panel("NoBoot", "DOS", "C:\\WORK\\PAIRS") + both_ok("C:\\WORK\\PAIRS\\") + delay_line(0);
    c.push_back(run("BOOTDIR with blanks", nodelay, in_pairs, 0, from_pairs, dos).with_bootdir("  c:\\pairs\t"));
    c.push_back(run("/BOOTDIR= wins over BOOTDIR", {"DOS", "/NOBOOT", "/DELAY=0", "/bootdir=c:\\pairs"}, in_pairs, 0,
                    from_pairs, dos)
                    .with_bootdir("C:\\ZELKA"));
    c.push_back(run("relative BOOTDIR", nodelay, in_work_pairs, 0, from_work_pairs, dos)
                    .with_bootdir("pairs")
                    .with_cwd("WORK"));
    c.push_back(run("relative /BOOTDIR=", {"DOS", "/BOOTDIR=PAIRS", "/NOBOOT", "/DELAY=0"}, in_work_pairs, 0,
                    from_work_pairs, dos)
                    .with_cwd("WORK"));
    c.push_back(run("/BOOTDIR= alone is the current directory", {"DOS", "/BOOTDIR=", "/NOBOOT", "/DELAY=0"},
                    with_old(pair_in("WORK", "DOS", DOS_BAT, DOS_SYS)), 0,
                    panel("NoBoot", "DOS", "C:\\WORK") + both_ok("C:\\WORK\\") + delay_line(0), dos)
                    .with_cwd("WORK"));
    c.push_back(run("/BOOTDIR=..\\PAIRS", {"DOS", "/BOOTDIR=..\\PAIRS", "/NOBOOT", "/DELAY=0"}, in_pairs, 0, from_pairs, dos)
                    .with_cwd("WORK"));
    c.push_back(run("pairs in the root", {"DOS", "/BOOTDIR=C:\\", "/NOBOOT", "/DELAY=0"},
                    with_old(pair_in("", "DOS", DOS_BAT, DOS_SYS)), 0,
                    panel("NoBoot", "DOS", "C:\\") + both_ok("C:\\") + delay_line(0), dos));

    // Confirmation.
    const std::string asked = panel("NoBoot", "DOS", "C:\\ZELKA") + both_ok("C:\\ZELKA\\") + prompt();
    const std::vector<std::string> ask = {"DOS", "/NOBOOT", "/PROMPT", "/DELAY=0"};
    c.push_back(answers("/PROMPT, Escape", ask, "\x1b", 99, asked));
    c.push_back(answers("/PROMPT, end of input", ask, "", 99, asked));
    c.push_back(answers("/PROMPT, a letter", ask, "y", 0, asked + delay_line(0)));
    c.push_back(answers("/PROMPT, Ctrl-C", ask, "\x03", 0, asked + delay_line(0)));
    c.push_back(answers("/PROMPT, F1 then Escape unread", ask, std::string("\0;\x1b", 3), 0, asked + delay_line(0)));
    c.push_back(answers("/PROMPT, cursor key with scan 27", ask, std::string("\0\x1b", 2), 0, asked + delay_line(0)));
    c.push_back(answers("/PROMPT twice", {"DOS", "/NOBOOT", "/PROMPT", "/PROMPT", "/DELAY=0"}, "\r", 0,
                        asked + delay_line(0)));

    // Restarts.
    c.push_back(installs_dos("/WARM", {"DOS", "/COLD", "/WARM", "/DELAY=0"},
                             panel("Warm", "DOS", "C:\\ZELKA") + both_ok("C:\\ZELKA\\") + delay_line(0) + "WARM Booting\n")
                    .with_reset_flag(0x1234));
    c.push_back(installs_dos("/COLD", {"dos", "/cold", "/delay=0"},
                             panel("Cold", "DOS", "C:\\ZELKA") + both_ok("C:\\ZELKA\\") + delay_line(0) + "\nCOLD Booting\n")
                    .with_reset_flag(0));
    c.push_back(answers("default is warm, after a key", {"DOS", "/PROMPT", "/DELAY=0"}, " ", 0,
                        panel("Warm", "DOS", "C:\\ZELKA") + both_ok("C:\\ZELKA\\") + prompt() + delay_line(0) + "WARM Booting\n")
                    .with_reset_flag(0x1234));

    // A DOS that reads a startup file of its own ahead of CONFIG.SYS: with
    // that file in C:\ the pair would not take effect, and nothing changes.
    // FreeDOS 1.3 as its installer lays it out: no AUTOEXEC.BAT, no CONFIG.SYS.
    const std::vector<PcFile> freedos = {{"ZELKA/DOS.BAT", DOS_BAT}, {"ZELKA/DOS.SYS", DOS_SYS},
                                         {"FDCONFIG.SYS", "FILES=20\r\nSHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\FDAUTO.BAT\r\n"},
                                         {"FDAUTO.BAT", "@ECHO OFF\r\nSET DOSDIR=C:\\FDOS\r\n"}};
    std::vector<PcFile> dconfig = pc;
    dconfig.push_back({"DCONFIG.SYS", "FILES=30\r\n"});
    std::vector<PcFile> fdconfig = pc;
    fdconfig.push_back({"FDCONFIG.SYS", "FILES=30\r\n"});
    std::vector<PcFile> fdconfig_dir = pc;
    fdconfig_dir.push_back({"FDCONFIG.SYS/KEEP.TXT", "x"});
    const std::string refused = panel("Warm", "DOS", "C:\\ZELKA");
    const std::vector<std::string> no_pair_files = {"AUTOEXEC.BAT", "CONFIG.SYS"};
    c.push_back(run("FreeDOS reads FDCONFIG.SYS first", {"DOS", "/DELAY=0"}, freedos, 99, refused + own_startup("FDCONFIG.SYS"),
                    freedos)
                    .with_absent(no_pair_files)
                    .with_dos("FreeDOS"));
    c.push_back(run("DR-DOS reads DCONFIG.SYS first", {"DOS", "/DELAY=0"}, dconfig, 99, refused + own_startup("DCONFIG.SYS"),
                    dconfig)
                    .with_dos("DR-DOS"));
    c.push_back(run("FreeDOS reads no DCONFIG.SYS", nodelay, dconfig, 0, installs + delay_line(0), dos).with_dos("FreeDOS"));
    c.push_back(run("DR-DOS reads no FDCONFIG.SYS", nodelay, fdconfig, 0, installs + delay_line(0), dos).with_dos("DR-DOS"));
    c.push_back(run("MS-DOS with a stray FDCONFIG.SYS", nodelay, fdconfig, 0, installs + delay_line(0), dos).with_dos("MS-DOS"));
    c.push_back(run("FreeDOS, FDCONFIG.SYS a directory", nodelay, fdconfig_dir, 0, installs + delay_line(0), dos)
                    .with_dos("FreeDOS"));
    c.push_back(run("MS-DOS with a stray DCONFIG.SYS switches", nodelay, dconfig, 0, installs + delay_line(0), dos)
                    .with_dos("MS-DOS"));

    // DOSBox's own DOS starts again with DOSBox's settings: a restart would
    // leave the pair unread, /NOBOOT copies it (for a disk a DOS boots later).
    c.push_back(halts("DOSBox's own DOS refuses a warm restart", {"DOS", "/DELAY=0"}, refused + dos_reads_no_pair())
                    .with_dos("DOSBox"));
    c.push_back(halts("DOSBox's own DOS refuses a cold restart before the question", {"DOS", "/COLD", "/PROMPT"},
                      panel("Cold", "DOS", "C:\\ZELKA") + dos_reads_no_pair())
                    .with_dos("DOSBox"));
    c.back().input = "y";
    c.push_back(installs_dos("DOSBox's own DOS copies with /NOBOOT", nodelay, installs + delay_line(0)).with_dos("DOSBox"));

    for (RunCase& rc : c) rc.output = crlf(rc.output);
    return c;
}

}  // namespace

const std::vector<RunCase>& run_cases() {
    static const std::vector<RunCase> cases = make_cases();
    return cases;
}
