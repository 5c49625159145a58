#include "help.h"

#include "messages.h"
#include "stream.h"

namespace zelka {

void DisplayHelp() {
    for (int i = 0; i < HELP_LINES; ++i) cerr << HelpText[i];
    cerr << endl;
}

}  // namespace zelka
