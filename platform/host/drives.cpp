// Current drive and directory of the simulated PC.
#include <string.h>

#include "images.h"
#include "pcfolder.h"
#include "platform.h"

namespace zelka {

int current_drive() { return host::current_position().drive; }

bool current_directory(int drive, char* buf, uint16_t size) {
    char folder[host::HOST_PATH];
    // A drive kept in an image is at its root: no working directory lies inside one.
    if (host::drive_image(drive) == nullptr && !host::drive_folder(drive, folder)) return false;
    const host::Position& pos = host::current_position();
    const char* dir = drive == pos.drive ? pos.dir : "";
    size_t n = strlen(dir);
    if (n + 1 > size) return false;
    memcpy(buf, dir, n + 1);
    return true;
}

}  // namespace zelka
