// The simulated PC: a folder whose one-letter subfolders are its drives.
// Beside them BDA.BIN, its BIOS data area (machine.cpp), and DOS.TXT, which
// names the DOS it runs (dosname.cpp; MS-DOS without it).
// Plain C strings in fixed buffers: the Linux build needs no C++ library.
#ifndef ZELKA_HOST_PCFOLDER_H
#define ZELKA_HOST_PCFOLDER_H

#include <limits.h>
#include <stddef.h>
#include <sys/stat.h>

namespace zelka {
namespace host {

// Room for any host path the backend builds, terminator included: the PC
// folder and a DOS path of at most 255 bytes fit many times over, and every
// buffer of this size on the stack is a page the process touches.
const size_t HOST_PATH = 1024;

// The PC folder: $ZELKA_PC, or ~/.zelka-pc when that is unset. Empty when
// it does not fit HOST_PATH.
const char* pc_folder();

// Writes the host folder of a drive (0 for A:) into folder (HOST_PATH
// bytes), when the PC has that drive. Each drive is looked up once.
bool drive_folder(int drive, char* folder);

// The current drive and its current directory, taken from the process's
// working directory ("WORK\SUB", upper case, no leading backslash). Worked
// out at the first call, which only relative paths and the drive and
// directory queries make.
struct Position {
    int drive;
    char dir[PATH_MAX];
};
const Position& current_position();

// What a mapping's own look-up found at the whole host path: known only
// when it made one (not for a name mapped before, nor one found by case,
// nor a symbolic link, which lstat does not follow), so that the stat that
// follows needs no call of its own.
struct Found {
    bool known;
    bool exists;
    struct stat st;
};

// Maps a DOS path to a host path (HOST_PATH bytes) inside its drive folder.
// Components match the folder's entries without regard to case, the exact
// name first; a missing one keeps the name as written. Fails for an invalid
// drive, a ".." above the root, or a host path too long for the buffer.
// With found, also tells what its look-up found there.
bool map_dos_path(const char* dospath, char* hostpath, Found* found = nullptr);

// Tells the mapping that the file at hostpath, one it mapped, was just
// created: a folder is read once per run, and its entries read before then
// lack the new one.
void note_created(const char* hostpath);

// Tells the mapping that the file at hostpath was just opened for writing:
// what its look-up found there no longer holds.
void note_written(const char* hostpath);

// A DOS path on a drive kept in a disk image (images.h): the image, and the
// path inside it as mtools names it ("::/ZELKA/DOS.BAT", HOST_PATH bytes),
// "." and ".." resolved. NOT_ON_IMAGE for a path on any other drive, which
// map_dos_path maps; IMAGE_PATH_BAD when the image cannot be used, the
// path leaves its root or holds a wildcard.
struct DriveImage;
enum ImagePath { NOT_ON_IMAGE, IMAGE_PATH_BAD, IMAGE_PATH_OK };
ImagePath map_image_path(const char* dospath, const DriveImage** image, char* inner);

}  // namespace host
}  // namespace zelka

#endif
