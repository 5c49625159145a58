// Disk images in formats other than raw (qcow2, dynamic VHD, VDI, VMDK...),
// read and written through QEMU's own block layer: for the run, a
// qemu-storage-daemon exports the image as a raw file on FUSE, and mtools
// works on that file as on a raw image. The daemon is started by the run
// and stopped at its end, however it ends (end_exports, from every exit of
// the process); what a killed run leaves (a daemon, a mount) is found and
// cleared by the next run (clear_leftovers), which says so.
//
// Each export has a record of its own, a folder in ${TMPDIR:-/tmp}/zelka-UID:
// the mount point, the daemon's pid, the image's name, the daemon's
// messages, and a file the run holds an flock on for as long as it lives
// (its mtools commands hold it too): a record nobody holds is a leftover.
#ifndef ZELKA_HOST_EXPORTS_H
#define ZELKA_HOST_EXPORTS_H

#include <stddef.h>
#include <sys/types.h>

namespace zelka {
namespace host {

enum ExportFault {
    EXPORT_OK,
    EXPORT_NO_DAEMON,      // no qemu-storage-daemon on PATH
    EXPORT_NO_FUSE,        // no usable /dev/fuse
    EXPORT_NO_FUSERMOUNT,  // not root, and no fusermount3 on PATH
    EXPORT_IN_USE,         // the daemon could not lock the image: another program holds it
    EXPORT_FAILED,         // anything else; export_error() says what
};

// Exports the image file (of QEMU's format `driver`; dev and ino its file)
// as a raw file for the rest of the run; *raw_path names that file. An image
// exported already (two letters on one file) is exported once.
ExportFault export_image(const char* image, dev_t dev, ino_t ino, const char* driver, const char** raw_path);

// The daemon's own message for the last EXPORT_FAILED, one line.
const char* export_error();

// Stops every daemon this run started, waits until each has written the
// image back and unmounted its file, and removes its record.
void end_exports();

// Clears the records of runs that were killed: stops their daemons, unmounts
// their files, says so on standard error, one line per image.
void clear_leftovers();

// In a child process about to run a command on an exported image: the
// child keeps the run's records held while it works, even when the run is
// killed meanwhile. Async-signal-safe.
void hold_exports_in_child();

}  // namespace host
}  // namespace zelka

#endif
