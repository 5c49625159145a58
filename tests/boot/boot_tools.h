// The programs of the build that every boot disk carries in C:\.
#ifndef ZELKA_TESTS_BOOT_TOOLS_H
#define ZELKA_TESTS_BOOT_TOOLS_H

#include "boot_harness.h"
#include "machine.h"

// ZELKA.COM, POWEROFF.COM (ends the emulator), MARKFLAG.COM (5A5Ah into the
// reset-flag word), KEYWAIT.COM (holds a program at a write until a key is
// pressed), KEYPUT.COM (types Ctrl-C or Ctrl-Break itself at a write),
// KEYSLEFT.COM (shows the keys a program leaves), RUNCAP.COM (runs
// a program with both output handles in one file), BOOTCAP.COM (runs many
// cases, each on its own drive C:), RUNWITH.COM (a fast timer or a held
// file around a program), VEC1B.COM (writes down int 1Bh), NOFAIL.COM
// (plays a DOS that allows no Fail), CONBREAK.COM (plays MS-DOS's
// console at a Ctrl-Break), DISKLOG.COM (writes each commit and each
// write-back of DOS's buffers to the debug console) and REBOOT.COM (a warm
// restart),
// into C:\ or the directory dir of C:.
void put_boot_tools(BootDisk& disk, const std::string& dir = "");


// The batch line that runs ZELKA.COM through RUNCAP.COM on C:\BOOT\R<n>.*.
std::string runcap_line(size_t n);

// A disk whose C:\AUTOEXEC.BAT hands over to C:\BOOT\RUN.BAT: the tools in
// C:\BOOT; C:\BOOT\R<n>.TL with the n-th of tails, and an empty R<n>.ENV and
// R<n>.IN; RUN.BAT runs the batch lines `run`, then powers the PC off;
// CONFIG.SYS holds config.
void lay_out_runs(BootDisk& disk, const std::vector<std::string>& tails, const std::string& run,
                  const std::string& config);

// The startup files as ZELKA names them, and the pair most boots install.
inline const std::string AUTOEXEC = "C:\\AUTOEXEC.BAT";
inline const std::string CONFIG = "C:\\CONFIG.SYS";
inline const std::string PAIR_BAT = "@ECHO OFF\nPROMPT $P$G\nPATH C:\\DOS\n";
inline const std::string PAIR_SYS = "FILES=30\nBUFFERS=30\n";

// PAIR_BAT with the line "REM COPYMARK" in the middle of the second block
// a copy of it writes: the point in a copy at which to break into a run.
std::string copymark_bat();
// The expected output, "<copies>" in it replaced by ZELKA's lines for the
// copies of C:\ZELKA\DOS.BAT (holding bat) and DOS.SYS (holding sys).
std::string with_copies(const std::string& output, const std::string& bat, const std::string& sys);

// The pair DOS in C:\ZELKA: DOS.BAT holding bat, DOS.SYS holding sys.
void put_dos_pair(BootDisk& disk, const std::string& bat, const std::string& sys);

// One run through RUNCAP.COM, read back from C:\BOOT\R<n>.OUT and R<n>.RC.
struct RuncapRun {
    bool finished = false;  // RUNCAP saw the program end
    int status = -1;
    std::string output;
};
RuncapRun runcap_run(const BootDisk& disk, size_t n = 0);

#endif
