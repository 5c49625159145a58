// The format of a disk image file, told from its header (and a VHD's
// footer), never from its name. A raw image (a floppy, a hard disk, a fixed
// VHD, whose footer follows the disk's own sectors) is read in place; every
// other format QEMU's block layer knows is read through it.
#ifndef ZELKA_HOST_DISKFORMAT_H
#define ZELKA_HOST_DISKFORMAT_H

namespace zelka {
namespace host {

struct DiskFormat {
    const char* name;    // as users know it: "qcow2", "dynamic VHD", "raw"
    const char* driver;  // QEMU's driver ("qcow2", "vpc"), null for a raw image
};

// The format of the image open at fd, size bytes long.
DiskFormat disk_format(int fd, long long size);

}  // namespace host
}  // namespace zelka

#endif
