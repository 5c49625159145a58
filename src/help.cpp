#include "help.h"

#include "messages.h"
#include "size_rules.h"
#include "stream.h"
#include "text.h"

namespace zelka {

// Each text is rebuilt, its newline and blanks in front of the rest, and
// written as an item of its own: passed on to the console at once.
void DisplayHelp() {
    static Text line;  // static: size_rules.h
    for (const char* packed = HelpText; *packed != 0;) {
        text_copy(line, "\n");
        text_append(line, HelpBlanks + HELP_LEAD_MAX + 1 - *packed);
        text_append(line, packed + 1);
        cerr << line;
        while (*packed++ != 0) {
        }
    }
    cerr << endl;
}

}  // namespace zelka
