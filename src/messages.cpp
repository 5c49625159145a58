#include "messages.h"

namespace zelka {

// 0xFE shows as a small filled square in code page 437.
const char PanelHeading[] = "\n \xFE\xFE\xFE Zelka Info \xFE\xFE\xFE";
const char Version[] = "Version 1.0a  Copyright (c) 2026 The ZELKA developers";
const char PanelBootType[] = "\n\nBoot Type = ";
const char PanelBootName[] = "\nBoot Name = ";
const char PanelBootDir[] = "\nBoot Dir  = ";

const char ErrorMarker[] = "** ERROR ** ";
const char ErrorNameStart[] = "** ERROR ** Boot Name '";
const char ErrorNameEnd[] = "' exceeds maximum name length (8 chars)";
const char ErrorQuote[] = "** ERROR ** '";
const char ErrorCommandEnd[] = "' is an invalid command";
const char ErrorDirectoryEnd[] = "' is an invalid directory";
const char ProgramHalted[] = "** PROGRAM HALTED **";

const char CopyFile[] = "\nCopy file ";
const char CopyToFile[] = " to file ";
const char CopyCompleted[] = "Copy Completed.  Copied ";
const char CopyBytes[] = " bytes.";
const char CopyFailed[] = " FAILED !!";
const char AutoexecCorrupted[] = "\n  AUTOEXEC.BAT MAY BE CORRUPTED";
const char ConfigCorrupted[] = "\n  CONFIG.SYS MAY BE CORRUPTED";
const char CopyCount[] = "\n Copy Count = ";
const char BootTerminated[] = "\n** BOOT TERMINATED **";

const char ConfirmRequest[] = "\nHit [ESC] to ABORT BOOT, any other key to continue";
const char DelayStart[] = "Boot Delay Time : ";
const char DelayEnd[] = " second(s)";
const char WarmBooting[] = "WARM Booting";
const char ColdBooting[] = "\nCOLD Booting";

const char* const HelpText[HELP_LINES] = {
    "\n",
    "\nProgram Zelka :   copies a startup file pair from directory 'C:\\ZELKA' to the",
    "\n                  'C:\\' directory.",
    "\n\nExample ZELKA DOS copies 'C:\\ZELKA\\DOS.BAT' --> 'C:\\AUTOEXEC.BAT' and",
    "\n                         'C:\\ZELKA\\DOS.SYS' --> 'C:\\CONFIG.SYS'",
    "\n",
    "\nZELKA bootname [/WARM] [/COLD] [/NOBOOT] [/BOOTDIR=dirname]",
    "\n               [/DELAY=delaytime] [/PROMPT]",
    "\n",
    "\n  /WARM             System restart with warm boot.  This is the",
    "\n                    program default.",
    "\n  /COLD             System restart with cold boot.",
    "\n  /NOBOOT           Perform all other program options, but do not",
    "\n                    restart system.",
    "\n  /PROMPT           After file copy, prompt to see if system is to be",
    "\n                    rebooted.",
    "\n  /BOOTDIR=dirname  Specify system directory where startup files are to",
    "\n                    be found.  Program Default : BOOTDIR=C:\\ZELKA.",
    "\n  /DELAY=delaytime  Specify a program delay time (in milliseconds)",
    "\n                    after the startup files are copied and before the",
    "\n                    actual boot is started.  Normally required if you",
    "\n                    are running a disk cache.",
    "\n                    Default : DELAY=5000 (5 seconds).",
};

}  // namespace zelka
