// The run's hold on a disk image, against the emulators that run on it.
#ifndef ZELKA_HOST_IMAGELOCK_H
#define ZELKA_HOST_IMAGELOCK_H

namespace zelka {
namespace host {

// Another program holds a lock on the image file open on fd, as QEMU does
// on the drive files of a running machine (fcntl byte-range locks, open
// file description ones where the kernel has them): true when any such lock
// would keep this run from writing it. When there is none and the kernel
// has open file description locks, takes a shared one over the whole file
// for as long as fd stays open, so that an emulator started meanwhile finds
// it in use and does not boot a disk being changed; with the process-owned
// kind alone it only looks.
bool locked_by_other(int fd);

}  // namespace host
}  // namespace zelka

#endif
