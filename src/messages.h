// Every text the program writes to the console, by name.
#ifndef ZELKA_MESSAGES_H
#define ZELKA_MESSAGES_H

namespace zelka {

// Settings panel.
extern const char PanelHeading[];
extern const char Version[];
extern const char PanelBootType[];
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
extern const char CopyFailed[];
extern const char AutoexecCorrupted[];
extern const char ConfigCorrupted[];
extern const char CopyCount[];
extern const char BootTerminated[];

// Confirmation, delay and restart.
extern const char ConfirmRequest[];
extern const char DelayStart[];
extern const char DelayEnd[];
extern const char WarmBooting[];
extern const char ColdBooting[];

// Help screen: HELP_LINES texts, each beginning with a newline.
const int HELP_LINES = 23;
extern const char* const HelpText[HELP_LINES];

}  // namespace zelka

#endif
