// ZELKA: installs a startup pair over AUTOEXEC.BAT and CONFIG.SYS and
// restarts the PC.
#include <stdint.h>

#include "bootclass.h"
#include "exit.h"
#include "help.h"
#include "install.h"
#include "panel.h"
#include "platform.h"
#include "readers.h"
#include "restart.h"
#include "size_rules.h"
#include "stream.h"

using namespace zelka;

int main(int argc, char** argv) {
    // The record in static storage (size_rules.h), set afresh on every run.
    static BootClass Boot;
    Boot.SetDefaults();
    char ch;

    // A break never ends the program inside a copy: it counts only where
    // the run can still stop cleanly.
    catch_breaks();
    clrscr();
    checkenv(Boot);
    checkargs(argc, argv, Boot);
    if (argc < 2 || Boot.BootName[0] == 0) {
        DisplayHelp();
        exit(99);
    }
    cout << Boot << endl;
    // Ahead of the break test: a run that cannot work says why, break or not.
    refuse_startup_files(Boot);
    if (break_pending()) exit(99);  // nothing has been touched yet
    installpair(Boot);
    if (break_pending()) exit(99);  // held until both copies were done
    if (Boot.Prompt != 0) confirmboot(ch);
    bootdelay(Boot);
    DoBoot(Boot);
    return 0;
}
