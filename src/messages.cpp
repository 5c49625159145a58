#include "messages.h"

namespace zelka {

// 0xFE shows as a small filled square in code page 437.
// The heading, the version line and the lead of the boot type's line: one
// text, one item.
const char PanelHeading[] =
    "\n \xFE\xFE\xFE Zelka Info \xFE\xFE\xFE"
    "\nVersion 1.0a  Copyright (c) 2026 The ZELKA developers"
    "\n\nBoot Type = ";
const char PanelBootName[] = "\nBoot Name = ";
const char PanelBootDir[] = "\nBoot Dir  = ";

const char ErrorMarker[] = "** ERROR ** ";
const char ErrorNameStart[] = "Boot Name '";
const char ErrorNameEnd[] = "' exceeds maximum name length (8 chars)";
const char ErrorQuote[] = "'";
const char ErrorCommandEnd[] = "' is an invalid command";
const char ErrorDirectoryEnd[] = "' is an invalid directory";
const char ProgramHalted[] = "\n** PROGRAM HALTED **";

const char CopyFile[] = "\nCopy file ";
const char CopyToFile[] = " to file ";
const char CopyCompleted[] = "Copy Completed.  Copied ";
const char CopyBytes[] = " bytes.";
// Around the startup file's name: "\n  AUTOEXEC.BAT MAY BE CORRUPTED".
const char CopyFailed[] = " FAILED !!" "\n  ";
const char Corrupted[] = " MAY BE CORRUPTED" "\n Copy Count = ";
const char* const BootTerminated = "\n** BOOT TERMINATED **";

const char OwnFileReadInstead[] = " is read at start-up instead of ";
const char* const OwnFileNotTaken =
    "\n  The pair would not take effect at the next start."
    "\n  See OWN STARTUP FILES in README.TXT."
    "\n** BOOT TERMINATED **";
const char NoPairAtNextStart[] =
    "This DOS does not read the pair at its next start."
    "\n  /NOBOOT copies without a restart.";

const char StartupFilesOneFile[] = "C:\\AUTOEXEC.BAT and C:\\CONFIG.SYS are one file";

const char ConfirmRequest[] = "\nHit [ESC] to ABORT BOOT, any other key to continue";
const char DelayStart[] = "Boot Delay Time : ";
const char DelayEnd[] = " second(s)";
const char WarmBooting[] = "WARM Booting";
const char ColdBooting[] = "\nCOLD Booting";

// Each text as one byte, 1 + the number of blanks that follow its first
// newline, then the rest, ended by a zero byte; one more zero after the
// last. DisplayHelp puts the newline and the blanks back (size_rules.h):
// ZELKA.COM is smaller than with the texts whole in a table of pointers
// (bench/README.md).
const char HelpText[] =
    "\x01" "\0"
    "\x01" "Program Zelka :   copies a startup file pair from directory 'C:\\ZELKA' to the" "\0"
    "\x13" "'C:\\' directory." "\0"
    "\x01" "\nExample ZELKA DOS copies 'C:\\ZELKA\\DOS.BAT' --> 'C:\\AUTOEXEC.BAT' and" "\0"
    "\x1A" "'C:\\ZELKA\\DOS.SYS' --> 'C:\\CONFIG.SYS'" "\0"
    "\x01" "\0"
    "\x01" "ZELKA bootname [/WARM] [/COLD] [/NOBOOT] [/BOOTDIR=dirname]" "\0"
    "\x10" "[/DELAY=delaytime] [/PROMPT]" "\0"
    "\x01" "\0"
    "\x03" "/WARM             System restart with warm boot.  This is the" "\0"
    "\x15" "program default." "\0"
    "\x03" "/COLD             System restart with cold boot." "\0"
    "\x03" "/NOBOOT           Perform all other program options, but do not" "\0"
    "\x15" "restart system." "\0"
    "\x03" "/PROMPT           After file copy, prompt to see if system is to be" "\0"
    "\x15" "rebooted." "\0"
    "\x03" "/BOOTDIR=dirname  Specify system directory where startup files are to" "\0"
    "\x15" "be found.  Program Default : BOOTDIR=C:\\ZELKA." "\0"
    "\x03" "/DELAY=delaytime  Specify a program delay time (in milliseconds)" "\0"
    "\x15" "after the startup files are copied and before the" "\0"
    "\x15" "actual boot is started.  Normally required if you" "\0"
    "\x15" "are running a disk cache." "\0"
    "\x15" "Default : DELAY=5000 (5 seconds)." "\0";

const char HelpLead[2 + HELP_LEAD_MAX + 1] = "\r\n                         ";

}  // namespace zelka
