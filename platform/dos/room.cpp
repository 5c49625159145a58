// The room a new file needs on its drive, asked before a startup file is cut.
#include "dosapi.h"
#include "platform.h"

namespace zelka {

// The clusters of the file at path come free when it is cut, so they count;
// they are looked up (a search of its directory) only when the free ones
// alone are too few. A drive DOS cannot size (a network drive, a CD) is left
// to the writes.
bool room_for(const char* path, int32_t size) {
    uint8_t drive = 0;
    if (path[0] != 0 && path[1] == ':') drive = static_cast<uint8_t>((path[0] | 0x20) - 'a' + 1);
    dos::DriveSpace space = dos::drive_space(drive);
    uint32_t cluster = static_cast<uint32_t>(space.sectors_per_cluster) * space.bytes_per_sector;
    if (size < 0 || space.sectors_per_cluster == 0xFFFF || cluster == 0) return true;
    uint32_t need = (static_cast<uint32_t>(size) + cluster - 1) / cluster;
    uint32_t free = space.free_clusters;
    if (need <= free) return true;
    int32_t old = entry_size(path);
    if (old > 0) free += (static_cast<uint32_t>(old) + cluster - 1) / cluster;
    return need <= free;
}

}  // namespace zelka
