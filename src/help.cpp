#include "help.h"

#include "messages.h"
#include "stream.h"

namespace zelka {

// Each text is written as an item of its own (passed on to the console at
// once): its CR LF and blanks taken from HelpLead, then the rest. Nothing is
// copied or measured first: each pass over the texts costs instructions.
void DisplayHelp() {
    for (const char* packed = HelpText; *packed != 0;) {
        packed = put_item(cerr, HelpLead, static_cast<uint16_t>(*packed + 1), packed + 1);
    }
    cerr << endl;
}

}  // namespace zelka
