// Every text the program writes to the console, by name.
#ifndef ZELKA_MESSAGES_H
#define ZELKA_MESSAGES_H

namespace zelka {

// Settings panel.
extern const char PanelHeading[];  // up to the boot type
extern const char PanelBootName[];
extern const char PanelBootDir[];

// Errors.
extern const char ErrorMarker[];
extern const char ErrorNameStart[];
extern const char ErrorNameEnd[];
extern const char ErrorQuote[];
extern const char ErrorCommandEnd[];
extern const char ErrorDirectoryEnd[];
extern const char ProgramHalted[];

// Copy reports.
extern const char CopyFile[];
extern const char CopyToFile[];
extern const char CopyCompleted[];
extern const char CopyBytes[];
// The failure block's constant runs, each one text: " FAILED !!" and the
// lead of the line that names the startup file, then the rest of that line
// and the lead of the count's line.
extern const char CopyFailed[];
extern const char Corrupted[];
// Pointers to literals (size_rules.h): BootTerminated is the end of
// OwnFileNotTaken.
extern const char* const BootTerminated;

// A DOS that reads a startup file of its own ahead of CONFIG.SYS.
extern const char OwnFileReadInstead[];
extern const char* const OwnFileNotTaken;  // ends in BootTerminated's text
// A DOS that reads no startup file at its next start (DOSBox's own), where
// the run would restart.
extern const char NoPairAtNextStart[];

// AUTOEXEC.BAT and CONFIG.SYS that are one file.
extern const char StartupFilesOneFile[];

// Confirmation, delay and restart.
extern const char ConfirmRequest[];
extern const char DelayStart[];
extern const char DelayEnd[];
extern const char WarmBooting[];
extern const char ColdBooting[];

// Help screen: its texts, each beginning with a newline and that many blanks,
// packed as messages.cpp says; HelpLead is CR LF and HELP_LEAD_MAX blanks,
// whose start is each text's lead.
const int HELP_LEAD_MAX = 25;
extern const char HelpText[];
extern const char HelpLead[2 + HELP_LEAD_MAX + 1];

}  // namespace zelka

#endif
