#include "expect.h"

namespace expect {

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string help() {
    return "\n"
           "\nProgram Zelka :   copies a startup file pair from directory 'C:\\ZELKA' to the"
           "\n                  'C:\\' directory."
           "\n\nExample ZELKA DOS copies 'C:\\ZELKA\\DOS.BAT' --> 'C:\\AUTOEXEC.BAT' and"
           "\n                         'C:\\ZELKA\\DOS.SYS' --> 'C:\\CONFIG.SYS'"
           "\n"
           "\nZELKA bootname [/WARM] [/COLD] [/NOBOOT] [/BOOTDIR=dirname]"
           "\n               [/DELAY=delaytime] [/PROMPT]"
           "\n"
           "\n  /WARM             System restart with warm boot.  This is the"
           "\n                    program default."
           "\n  /COLD             System restart with cold boot."
           "\n  /NOBOOT           Perform all other program options, but do not"
           "\n                    restart system."
           "\n  /PROMPT           After file copy, prompt to see if system is to be"
           "\n                    rebooted."
           "\n  /BOOTDIR=dirname  Specify system directory where startup files are to"
           "\n                    be found.  Program Default : BOOTDIR=C:\\ZELKA."
           "\n  /DELAY=delaytime  Specify a program delay time (in milliseconds)"
           "\n                    after the startup files are copied and before the"
           "\n                    actual boot is started.  Normally required if you"
           "\n                    are running a disk cache."
           "\n                    Default : DELAY=5000 (5 seconds)."
           "\n";
}

std::string panel(const std::string& kind, const std::string& name, const std::string& dir) {
    return "\n \xFE\xFE\xFE Zelka Info \xFE\xFE\xFE"
           "\nVersion 1.0a  Copyright (c) 2026 The ZELKA developers"
           "\n\nBoot Type = " + kind + "\nBoot Name = " + name + "\nBoot Dir  = " + dir + "\n\n";
}

std::string copy_ok(const std::string& src, const std::string& dst, long count) {
    return "\nCopy file " + src + " to file " + dst + "\nCopy Completed.  Copied " +
           std::to_string(count) + " bytes.\n";
}

std::string copy_fail(const std::string& src, const std::string& dst, const std::string& file,
                      long count) {
    return "\nCopy file " + src + " to file " + dst + "\n" + "** ERROR ** \nCopy file " + src +
           " to file " + dst + " FAILED !!\n  " + file + " MAY BE CORRUPTED\n Copy Count = " +
           std::to_string(count) + "\n** BOOT TERMINATED **\n";
}

std::string prompt() { return "\nHit [ESC] to ABORT BOOT, any other key to continue\n"; }

std::string delay_line(long seconds) {
    return "Boot Delay Time : " + std::to_string(seconds) + " second(s)\n";
}

std::string name_error(const std::string& s) {
    return "** ERROR ** Boot Name '" + s + "' exceeds maximum name length (8 chars)\n"
           "** PROGRAM HALTED **\n";
}

std::string command_error(const std::string& s) {
    return "** ERROR ** '" + s + "' is an invalid command\n** PROGRAM HALTED **\n";
}

std::string directory_error(const std::string& s) {
    return "** ERROR ** '" + s + "' is an invalid directory\n** PROGRAM HALTED **\n";
}

std::string own_startup(const std::string& file) {
    return "** ERROR ** C:\\" + file + " is read at start-up instead of C:\\CONFIG.SYS\n"
           "  The pair would not take effect at the next start.\n"
           "  See OWN STARTUP FILES in README.TXT.\n"
           "** BOOT TERMINATED **\n";
}

std::string line_ends_notice(const std::string& autoexec) {
    for (size_t i = 0; i < autoexec.size(); ++i) {
        if (autoexec[i] == '\n' && (i == 0 || autoexec[i - 1] != '\r')) {
            return "zelka: C:\\AUTOEXEC.BAT has LF line ends; DOS needs CR LF: unix2dos, or mcopy -t\n";
        }
    }
    return "";
}

std::string one_file(const std::string& autoexec, const std::string& config) {
    return "** ERROR ** " + autoexec + " and " + config + " are one file\n** BOOT TERMINATED **\n";
}

std::string dos_reads_no_pair() {
    return "** ERROR ** This DOS does not read the pair at its next start.\n"
           "  /NOBOOT copies without a restart.\n"
           "** BOOT TERMINATED **\n";
}

}  // namespace expect
