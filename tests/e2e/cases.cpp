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

std::vector<RunCase> make_cases() {
    const std::vector<PcFile> pc = with_old(pair_in("ZELKA", "DOS", DOS_BAT, DOS_SYS));
    const std::vector<PcFile> unchanged = installed(OLD_AUTOEXEC, OLD_CONFIG);
    const std::vector<PcFile> dos = installed(DOS_BAT, DOS_SYS);
    const std::string installs = panel("NoBoot", "DOS", "C:\\ZELKA") + both_ok("C:\\ZELKA\\");
    const std::string big_bat = sample_bytes(70001, 1);
    const std::string big_sys = sample_bytes(3 * 1024, 2);

    std::vector<RunCase> c;
    // Help gate.
    c.push_back({"no argument", {}, pc, nullptr, "", "", 99, help(), unchanged, {}, -1});
    c.push_back({"options only", {"/NOBOOT"}, pc, nullptr, "", "", 99, help(), unchanged, {}, -1});
    c.push_back({"quoted blanks alone", {"  "}, pc, nullptr, "", "", 99, help(), unchanged, {}, -1});
    c.push_back({"blanks after a name", {"DOS", " \t "}, pc, nullptr, "", "", 99, help(), unchanged, {}, -1});
    c.push_back({"help ignores BOOTDIR", {}, pc, "C:\\ELSEWHERE", "", "", 99, help(), unchanged, {}, -1});

    // Rejected arguments: nothing shown but the two lines, nothing touched.
    c.push_back({"nine-letter name", {"toolongnm"}, pc, nullptr, "", "", 99, name_error("TOOLONGNM"), unchanged, {}, -1});
    c.push_back({"unknown switch", {"DOS", "/warmx"}, pc, nullptr, "", "", 99, command_error("/WARMX"), unchanged, {}, -1});
    c.push_back({"/BOOTDIR without =", {"DOS", "/bootdir"}, pc, nullptr, "", "", 99, command_error("/BOOTDIR"), unchanged, {}, -1});
    c.push_back({"slash alone", {"/"}, pc, nullptr, "", "", 99, command_error("/"), unchanged, {}, -1});
    c.push_back({"bad third argument", {"DOS", "/NOBOOT", " /Fast "}, pc, nullptr, "", "", 99, command_error("/FAST"), unchanged, {}, -1});
    c.push_back({"/BOOTDIR above the root", {"DOS", "/BOOTDIR=C:\\..\\X"}, pc, nullptr, "", "", 99,
                 directory_error("/BOOTDIR=C:\\..\\X"), unchanged, {}, -1});
    c.push_back({"/BOOTDIR on an invalid drive", {"DOS", "/BOOTDIR=Q:PAIRS"}, pc, nullptr, "", "", 99,
                 directory_error("/BOOTDIR=Q:PAIRS"), unchanged, {}, -1});

    // Installing a pair.
    c.push_back({"DOS /NOBOOT /DELAY=0", {"DOS", "/NOBOOT", "/DELAY=0"}, pc, nullptr, "", "", 0,
                 installs + delay_line(0), dos, {}, -1});
    c.push_back({"switches in any case", {"dos", "/nOboOt", "/dElAy=0"}, pc, nullptr, "", "", 0,
                 installs + delay_line(0), dos, {}, -1});
    c.push_back({"into an empty root", {"DOS", "/NOBOOT", "/DELAY=0"}, pair_in("ZELKA", "DOS", DOS_BAT, DOS_SYS),
                 nullptr, "", "", 0, installs + delay_line(0), dos, {}, -1});
    c.push_back({"files above 64 KiB", {"BIG", "/NOBOOT", "/DELAY=0"}, with_old(pair_in("ZELKA", "BIG", big_bat, big_sys)),
                 nullptr, "", "", 0,
                 panel("NoBoot", "BIG", "C:\\ZELKA") + copy_ok("C:\\ZELKA\\BIG.BAT", AUTOEXEC, 70001) +
                     copy_ok("C:\\ZELKA\\BIG.SYS", CONFIG, 3 * 1024) + delay_line(0),
                 installed(big_bat, big_sys), {}, -1});
    c.push_back({"delay 1500 shows 1 second", {"DOS", "/NOBOOT", "/DELAY=1500"}, pc, nullptr, "", "", 0,
                 installs + delay_line(1), dos, {}, -1});
    c.push_back({"negative delay", {"DOS", "/NOBOOT", "/DELAY=-1500"}, pc, nullptr, "", "", 0,
                 installs + delay_line(-1), dos, {}, -1});
    c.push_back({"delay text with letters", {"DOS", "/NOBOOT", "/DELAY=999MS"}, pc, nullptr, "", "", 0,
                 installs + delay_line(0), dos, {}, -1});
    c.push_back({"last name wins", {"ONE", "DOS", "/NOBOOT", "/DELAY=0"}, pc, nullptr, "", "", 0,
                 installs + delay_line(0), dos, {}, -1});

    // Failed copies: nothing is rolled back.
    c.push_back({"missing .BAT", {"NONE", "/NOBOOT", "/DELAY=0"}, pc, nullptr, "", "", 99,
                 panel("NoBoot", "NONE", "C:\\ZELKA") + copy_fail("C:\\ZELKA\\NONE.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1),
                 unchanged, {}, -1});
    c.push_back({"missing .SYS", {"HALF", "/DELAY=0"}, with_old({{"ZELKA/HALF.BAT", DOS_BAT}}), nullptr, "", "", 99,
                 panel("Warm", "HALF", "C:\\ZELKA") + copy_ok("C:\\ZELKA\\HALF.BAT", AUTOEXEC, static_cast<long>(DOS_BAT.size())) +
                     copy_fail("C:\\ZELKA\\HALF.SYS", CONFIG, "CONFIG.SYS", -1),
                 installed(DOS_BAT, OLD_CONFIG), {}, -1});
    c.push_back({"missing .SYS, no CONFIG.SYS", {"HALF", "/DELAY=0"}, {{"ZELKA/HALF.BAT", DOS_BAT}}, nullptr, "", "", 99,
                 panel("Warm", "HALF", "C:\\ZELKA") + copy_ok("C:\\ZELKA\\HALF.BAT", AUTOEXEC, static_cast<long>(DOS_BAT.size())) +
                     copy_fail("C:\\ZELKA\\HALF.SYS", CONFIG, "CONFIG.SYS", -1),
                 {{"AUTOEXEC.BAT", DOS_BAT}}, {"CONFIG.SYS"}, -1});
    c.push_back({"empty .BAT", {"EMPTY"}, with_old(pair_in("ZELKA", "EMPTY", "", DOS_SYS)), nullptr, "", "", 99,
                 panel("Warm", "EMPTY", "C:\\ZELKA") + copy_fail("C:\\ZELKA\\EMPTY.BAT", AUTOEXEC, "AUTOEXEC.BAT", 0),
                 installed("", OLD_CONFIG), {}, -1});
    c.push_back({"-WARM is a name", {"-warm", "/DELAY=0"}, pc, nullptr, "", "", 99,
                 panel("Warm", "-WARM", "C:\\ZELKA") + copy_fail("C:\\ZELKA\\-WARM.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1),
                 unchanged, {}, -1});

    // Files the program cannot use, and a source that is its own destination.
    const std::string first_copy = panel("NoBoot", "DOS", "C:\\ZELKA") +
                                   copy_ok("C:\\ZELKA\\DOS.BAT", AUTOEXEC, static_cast<long>(DOS_BAT.size()));
    c.push_back({"CONFIG.SYS is a directory", {"DOS", "/NOBOOT", "/DELAY=0"},
                 {{"ZELKA/DOS.BAT", DOS_BAT}, {"ZELKA/DOS.SYS", DOS_SYS}, {"CONFIG.SYS/KEEP.TXT", "x"}}, nullptr, "", "", 99,
                 first_copy + copy_fail("C:\\ZELKA\\DOS.SYS", CONFIG, "CONFIG.SYS", -1),
                 {{"AUTOEXEC.BAT", DOS_BAT}, {"CONFIG.SYS/KEEP.TXT", "x"}}, {}, -1});
    c.push_back({"DOS.SYS is a directory", {"DOS", "/NOBOOT", "/DELAY=0"},
                 {{"ZELKA/DOS.BAT", DOS_BAT}, {"ZELKA/DOS.SYS/KEEP.TXT", "x"}, {"CONFIG.SYS", OLD_CONFIG}}, nullptr, "", "", 99,
                 first_copy + copy_fail("C:\\ZELKA\\DOS.SYS", CONFIG, "CONFIG.SYS", -1),
                 {{"AUTOEXEC.BAT", DOS_BAT}, {"CONFIG.SYS", OLD_CONFIG}}, {}, -1});
    c.push_back({"source and destination the same file", {"AUTOEXEC", "/BOOTDIR=C:\\", "/NOBOOT", "/DELAY=0"},
                 {{"AUTOEXEC.BAT", DOS_BAT}, {"AUTOEXEC.SYS", DOS_SYS}, {"CONFIG.SYS", OLD_CONFIG}}, nullptr, "", "", 0,
                 panel("NoBoot", "AUTOEXEC", "C:\\") +
                     copy_ok("C:\\AUTOEXEC.BAT", AUTOEXEC, static_cast<long>(DOS_BAT.size())) +
                     copy_ok("C:\\AUTOEXEC.SYS", CONFIG, static_cast<long>(DOS_SYS.size())) + delay_line(0),
                 dos, {}, -1});
    // Too long to resolve within 80 bytes: the copy names the value itself.
    const std::string long_dir = "C:\\" + std::string(87, 'D');
    static const std::string long_value = "c:\\" + std::string(87, 'd');
    c.push_back({"BOOTDIR too long to resolve", {"DOS", "/NOBOOT", "/DELAY=0"}, pc, long_value.c_str(),
                 "", "", 99,
                 panel("NoBoot", "DOS", long_dir) + copy_fail(long_dir + "\\DOS.BAT", AUTOEXEC, "AUTOEXEC.BAT", -1),
                 unchanged, {}, -1});

    // Too long to hold: cut, the value would name C:\PAIRS instead of C:\ZELKA.
    static const std::string cut_value = "C:\\PAIRS" + repeat("\\.", 123) + "\\..\\ZELKA";
    const std::string cut_dir = cut_value.substr(0, 254);
    std::vector<PcFile> two_pairs = with_old(pair_in("PAIRS", "DOS", DOS_BAT, DOS_SYS));
    for (const PcFile& f : pair_in("ZELKA", "DOS", DOS_BAT, DOS_SYS)) two_pairs.push_back(f);
    c.push_back({"BOOTDIR too long to hold", {"DOS", "/NOBOOT", "/DELAY=0"}, two_pairs, cut_value.c_str(),
                 "", "", 99, panel("NoBoot", "DOS", cut_dir) + copy_fail(cut_dir, AUTOEXEC, "AUTOEXEC.BAT", -1),
                 unchanged, {}, -1});

    // Where the pairs are found.
    const std::vector<PcFile> in_pairs = with_old(pair_in("PAIRS", "DOS", DOS_BAT, DOS_SYS));
    c.push_back({"BOOTDIR with blanks", {"DOS", "/NOBOOT", "/DELAY=0"}, in_pairs, "  c:\\pairs\t", "", "", 0,
                 panel("NoBoot", "DOS", "C:\\PAIRS") + both_ok("C:\\PAIRS\\") + delay_line(0), dos, {}, -1});
    c.push_back({"/BOOTDIR= wins over BOOTDIR", {"DOS", "/NOBOOT", "/DELAY=0", "/bootdir=c:\\pairs"}, in_pairs, "C:\\ZELKA", "", "", 0,
                 panel("NoBoot", "DOS", "C:\\PAIRS") + both_ok("C:\\PAIRS\\") + delay_line(0), dos, {}, -1});
    c.push_back({"relative BOOTDIR", {"DOS", "/NOBOOT", "/DELAY=0"}, with_old(pair_in("WORK/PAIRS", "DOS", DOS_BAT, DOS_SYS)),
                 "pairs", "WORK", "", 0,
                 panel("NoBoot", "DOS", "C:\\WORK\\PAIRS") + both_ok("C:\\WORK\\PAIRS\\") + delay_line(0), dos, {}, -1});
    c.push_back({"relative /BOOTDIR=", {"DOS", "/BOOTDIR=PAIRS", "/NOBOOT", "/DELAY=0"},
                 with_old(pair_in("WORK/PAIRS", "DOS", DOS_BAT, DOS_SYS)), nullptr, "WORK", "", 0,
                 panel("NoBoot", "DOS", "C:\\WORK\\PAIRS") + both_ok("C:\\WORK\\PAIRS\\") + delay_line(0), dos, {}, -1});
    c.push_back({"/BOOTDIR= alone is the current directory", {"DOS", "/BOOTDIR=", "/NOBOOT", "/DELAY=0"},
                 with_old(pair_in("WORK", "DOS", DOS_BAT, DOS_SYS)), nullptr, "WORK", "", 0,
                 panel("NoBoot", "DOS", "C:\\WORK") + both_ok("C:\\WORK\\") + delay_line(0), dos, {}, -1});
    c.push_back({"/BOOTDIR=..\\PAIRS", {"DOS", "/BOOTDIR=..\\PAIRS", "/NOBOOT", "/DELAY=0"}, in_pairs, nullptr, "WORK", "", 0,
                 panel("NoBoot", "DOS", "C:\\PAIRS") + both_ok("C:\\PAIRS\\") + delay_line(0), dos, {}, -1});
    c.push_back({"pairs in the root", {"DOS", "/BOOTDIR=C:\\", "/NOBOOT", "/DELAY=0"}, with_old(pair_in("", "DOS", DOS_BAT, DOS_SYS)),
                 nullptr, "", "", 0, panel("NoBoot", "DOS", "C:\\") + both_ok("C:\\") + delay_line(0), dos, {}, -1});

    // Confirmation.
    const std::string asked = panel("NoBoot", "DOS", "C:\\ZELKA") + both_ok("C:\\ZELKA\\") + prompt();
    c.push_back({"/PROMPT, Escape", {"DOS", "/NOBOOT", "/PROMPT", "/DELAY=0"}, pc, nullptr, "", "\x1b", 99, asked, dos, {}, -1});
    c.push_back({"/PROMPT, end of input", {"DOS", "/NOBOOT", "/PROMPT", "/DELAY=0"}, pc, nullptr, "", "", 99, asked, dos, {}, -1});
    c.push_back({"/PROMPT, a letter", {"DOS", "/NOBOOT", "/PROMPT", "/DELAY=0"}, pc, nullptr, "", "y", 0, asked + delay_line(0), dos, {}, -1});
    c.push_back({"/PROMPT, Ctrl-C", {"DOS", "/NOBOOT", "/PROMPT", "/DELAY=0"}, pc, nullptr, "", "\x03", 0, asked + delay_line(0), dos, {}, -1});
    c.push_back({"/PROMPT, F1 then Escape unread", {"DOS", "/NOBOOT", "/PROMPT", "/DELAY=0"}, pc, nullptr, "",
                 std::string("\0;\x1b", 3), 0, asked + delay_line(0), dos, {}, -1});
    c.push_back({"/PROMPT, cursor key with scan 27", {"DOS", "/NOBOOT", "/PROMPT", "/DELAY=0"}, pc, nullptr, "",
                 std::string("\0\x1b", 2), 0, asked + delay_line(0), dos, {}, -1});
    c.push_back({"/PROMPT twice", {"DOS", "/NOBOOT", "/PROMPT", "/PROMPT", "/DELAY=0"}, pc, nullptr, "", "\r", 0,
                 asked + delay_line(0), dos, {}, -1});

    // Restarts.
    c.push_back({"/WARM", {"DOS", "/COLD", "/WARM", "/DELAY=0"}, pc, nullptr, "", "", 0,
                 panel("Warm", "DOS", "C:\\ZELKA") + both_ok("C:\\ZELKA\\") + delay_line(0) + "WARM Booting\n", dos, {}, 0x1234});
    c.push_back({"/COLD", {"dos", "/cold", "/delay=0"}, pc, nullptr, "", "", 0,
                 panel("Cold", "DOS", "C:\\ZELKA") + both_ok("C:\\ZELKA\\") + delay_line(0) + "\nCOLD Booting\n", dos, {}, 0});
    c.push_back({"default is warm, after a key", {"DOS", "/PROMPT", "/DELAY=0"}, pc, nullptr, "", " ", 0,
                 panel("Warm", "DOS", "C:\\ZELKA") + both_ok("C:\\ZELKA\\") + prompt() + delay_line(0) + "WARM Booting\n", dos, {}, 0x1234});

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
    c.push_back({"FreeDOS reads FDCONFIG.SYS first", {"DOS", "/DELAY=0"}, freedos, nullptr, "", "", 99,
                 refused + own_startup("FDCONFIG.SYS"), freedos, no_pair_files, -1, "FreeDOS"});
    c.push_back({"DR-DOS reads DCONFIG.SYS first", {"DOS", "/DELAY=0"}, dconfig, nullptr, "", "", 99,
                 refused + own_startup("DCONFIG.SYS"), dconfig, {}, -1, "DR-DOS"});
    c.push_back({"FreeDOS reads no DCONFIG.SYS", {"DOS", "/NOBOOT", "/DELAY=0"}, dconfig, nullptr, "", "", 0,
                 installs + delay_line(0), dos, {}, -1, "FreeDOS"});
    c.push_back({"DR-DOS reads no FDCONFIG.SYS", {"DOS", "/NOBOOT", "/DELAY=0"}, fdconfig, nullptr, "", "", 0,
                 installs + delay_line(0), dos, {}, -1, "DR-DOS"});
    c.push_back({"MS-DOS with a stray FDCONFIG.SYS", {"DOS", "/NOBOOT", "/DELAY=0"}, fdconfig, nullptr, "", "", 0,
                 installs + delay_line(0), dos, {}, -1, "MS-DOS"});
    c.push_back({"FreeDOS, FDCONFIG.SYS a directory", {"DOS", "/NOBOOT", "/DELAY=0"}, fdconfig_dir, nullptr, "", "", 0,
                 installs + delay_line(0), dos, {}, -1, "FreeDOS"});

    for (RunCase& rc : c) rc.output = crlf(rc.output);
    return c;
}

}  // namespace

const std::vector<RunCase>& run_cases() {
    static const std::vector<RunCase> cases = make_cases();
    return cases;
}
