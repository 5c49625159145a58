// The help screen.
#ifndef ZELKA_HELP_H
#define ZELKA_HELP_H

namespace zelka {

// Writes the usage text to the standard error stream.
void DisplayHelp();

}  // namespace zelka

#endif
