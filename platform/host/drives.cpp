// Current drive and directory of the simulated PC.
#include <string.h>

#include "pcfolder.h"
#include "platform.h"

namespace zelka {

// Drive and directory both come from one position, found on first use and kept for the run.
int current_drive() { return host::current_position().drive; }

bool current_directory(int drive, char* buf, uint16_t size) {
    char folder[host::HOST_PATH];
    if (!host::drive_folder(drive, folder)) return false;
    const host::Position& pos = host::current_position();
    // Any other existing drive is taken to be at its root.
    const char* dir = drive == pos.drive ? pos.dir : "";
    size_t n = strlen(dir);
    // The terminator counts: 63 characters need size 64.
    if (n + 1 > size) return false;
    memcpy(buf, dir, n + 1);
    return true;
}

}  // namespace zelka
