// Where the FAT volume of a disk image starts, and its allocation unit: at
// byte 0 in a floppy or superfloppy image; in a hard-disk image, the MBR's
// active FAT partition, or else its first FAT one. Only what tells a boot
// sector from an MBR is read here; the file system is mtools' business.
#ifndef ZELKA_HOST_MBR_H
#define ZELKA_HOST_MBR_H

#include <stdint.h>

namespace zelka {
namespace host {

struct Volume {
    long long offset;  // bytes from the image's start
    uint32_t cluster;  // bytes per allocation unit, from its boot sector
};

// Reads the image open on fd; false when it holds no FAT volume found so.
bool find_volume(int fd, Volume* volume);

}  // namespace host
}  // namespace zelka

#endif
