// Drives kept in disk images, as emulators keep them: a hard-disk image
// (an MBR, the active FAT partition or else the first FAT one) or a floppy
// or superfloppy image (a FAT boot sector at its start). The file system
// itself is mtools' business: every look-up and change is one mtools run on
// the volume's offset ("-i IMAGE@@OFFSET"), never FAT code of our own. An
// image of another format than raw (diskformat.h) is worked on through its
// raw export (exports.h).
//
// Which drives are images:
// - ZELKA_A to ZELKA_Z (upper-case letter) name the image of that drive, and
//   win over the PC folder's subfolder of the same letter;
// - ZELKA_PC naming a file, not a folder, makes that file C: (unless
//   ZELKA_C names another); the PC then has no other drive but the images
//   named so.
// When C: is an image the PC is the emulator that boots it: there is no BIOS
// data area to write, and a restart is none (see machine.cpp).
#ifndef ZELKA_HOST_IMAGES_H
#define ZELKA_HOST_IMAGES_H

#include <stdint.h>
#include <sys/types.h>

#include "diskformat.h"
#include "exports.h"
#include "pcfolder.h"

namespace zelka {
namespace host {

struct DriveImage {
    char path[HOST_PATH];       // the image file, as named
    char volume_arg[HOST_PATH + 24];  // mtools' -i argument: "PATH@@OFFSET", PATH its raw export when not raw
    long long offset;           // of the FAT volume, in bytes
    uint32_t cluster;           // bytes per allocation unit, from its boot sector
    dev_t dev;                  // the file: two letters on one image are one disk
    ino_t ino;
};

// Why an image drive cannot be used.
// IMAGE_IN_USE: another program holds an image of a format QEMU reads;
// IMAGE_NOT_EXPORTED: such an image could not be exported (image_export_fault).
enum ImageFault { IMAGE_OK, IMAGE_UNREADABLE, IMAGE_NO_FAT, IMAGE_IN_USE, IMAGE_NOT_EXPORTED };

// What the PC folder's path (pc_folder()) names, looked up once.
enum PcKind { PC_UNKNOWN, PC_FOLDER, PC_OTHER, PC_MISSING };
PcKind pc_kind();

// True when some drive is named as an image. Looks at the environment only.
bool any_images();

// True when the drive is named as an image (usable or not): it then has no
// folder, whatever the PC folder holds.
bool is_image_drive(int drive);

// The image of a drive whose image was found usable; null otherwise. The
// image is opened and its boot sectors read at the first call per drive.
const DriveImage* drive_image(int drive);

// The fault found with a drive's image (IMAGE_OK for one that is no image).
ImageFault image_fault(int drive);

// The format of the drive's image, from its header ("raw" for none).
DiskFormat image_format(int drive);

// Why the drive's image of another format than raw could not be exported.
ExportFault image_export_fault(int drive);

// The image file named for the drive, as named; "" for none.
const char* image_file(int drive);

// The name the drive's image was given by, as "ZELKA_C" or "ZELKA_PC".
const char* image_variable(int drive);

// True when C: is kept in an image.
bool c_is_image();

// ---- mtools -------------------------------------------------------------

// What a look-up found at a path inside an image.
struct ImageEntry {
    bool exists;
    bool directory;
    int32_t size;     // bytes, for a file; -1 past 2 GiB
};

// Looks up inner ("::/ZELKA/DOS.BAT") with mdir. With free_bytes, also the
// free room of the volume (mdir then counts the free clusters); a missing
// entry leaves it to the listing of its folder. False when mtools could not
// tell (it failed to run, or the listing was not understood).
bool image_lookup(const DriveImage& image, const char* inner, ImageEntry* entry, long long* free_bytes);

// The free room of the volume, from the listing of the folder `inner`.
bool image_free(const DriveImage& image, const char* folder, long long* free_bytes);

// The attributes of an existing entry, from mattrib: read-only, hidden, system.
bool image_attributes(const DriveImage& image, const char* inner, bool* read_only, bool* hidden, bool* system);

// Copies the file inner out of the image into hostpath (an existing file, replaced).
bool image_extract(const DriveImage& image, const char* inner, const char* hostpath);

// Copies the complete host file into the image as inner, replacing a file
// there, and gives it back the hidden and system attributes it had.
bool image_store(const DriveImage& image, const char* hostpath, const char* inner, bool hidden, bool system);

// room_for for a DOS path on an image drive: false for a path on no image;
// otherwise true, with fits telling whether a file of size bytes fits there.
bool room_on_image(const char* dospath, int32_t size, bool* fits);

// ---- The run's hold on its images ----------------------------------------

// Another program holds a lock on the image file, as QEMU does on the drive
// files of a running machine (fcntl byte-range locks, open file description
// ones where the kernel has them): true when any such lock would keep this
// run from writing it. When there is none and the kernel has open file
// description locks, takes a shared one over the whole file for the rest of
// the run, so that an emulator started meanwhile finds it in use and does not
// boot a disk being changed; with the process-owned kind alone it only looks.
bool image_locked_by_other(const DriveImage& image);

// Whether mtools reads the volume (minfo): 0 yes, 127 when mtools could not
// be started, another status when it found no file system it knows.
int image_check(const DriveImage& image);

}  // namespace host
}  // namespace zelka

#endif
