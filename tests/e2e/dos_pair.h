// The pair most whole runs of the Linux build install, ZELKA\DOS.BAT and
// DOS.SYS, and what a run that installs it prints: shared by the runs on
// the PC folder and on disk images.
#ifndef ZELKA_TESTS_DOS_PAIR_H
#define ZELKA_TESTS_DOS_PAIR_H

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "expect.h"
#include "pc_fixture.h"

inline const std::string BAT = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
inline const std::string SYS = "FILES=30\r\n";

// The panel of a run of kind `kind` and both copies of the pair from `dir`
// (C:\ZELKA, or a drive's root such as D:\ itself).
inline std::string installs(const std::string& kind, const std::string& dir) {
    const std::string in = dir.back() == '\\' ? dir : dir + "\\";
    return expect::panel(kind, "DOS", dir) +
           expect::copy_ok(in + "DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
           expect::copy_ok(in + "DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size()));
}

// The pair in the root of drive D:, the folder "d" of the PC folder.
inline void dos_pair_on_d(const TempPc& pc) {
    ::mkdir((pc.folder() + "/d").c_str(), 0777);
    std::ofstream(pc.folder() + "/d/DOS.BAT", std::ios::binary) << BAT;
    std::ofstream(pc.folder() + "/d/DOS.SYS", std::ios::binary) << SYS;
}

#endif
