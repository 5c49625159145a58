// Current drive and directory of the simulated PC.
#include <string.h>

#include "pcfolder.h"
#include "platform.h"

namespace zelka {

int current_drive() { return host::current_position().drive; }

bool current_directory(int drive, char* buf, uint16_t size) {
    std::string folder;
    if (!host::drive_folder(drive, folder)) return false;
    const host::Position& pos = host::current_position();
    const std::string dir = drive == pos.drive ? pos.dir : std::string();
    if (dir.size() + 1 > size) return false;
    memcpy(buf, dir.c_str(), dir.size() + 1);
    return true;
}

}  // namespace zelka
