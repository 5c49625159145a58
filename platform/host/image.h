// Image drives: FAT volumes in raw disk images, as emulators keep them (a
// hard-disk image's MBR partition, mbr.cpp, or a floppy or superfloppy
// image). The file system is mtools' business (mtools.cpp): every look-up
// and change is one mtools run on the volume's offset ("-i IMAGE@@OFFSET"),
// never FAT code of our own.
//
// Which drives are images:
// - ZELKA_A to ZELKA_Z (upper-case letter) name the image of that drive, and
//   win over the PC folder's subfolder of the same letter;
// - ZELKA_PC naming a file, not a folder, makes that file C: (unless
//   ZELKA_C names another); the PC then has no other drive but the images
//   named so.
#ifndef ZELKA_HOST_IMAGE_H
#define ZELKA_HOST_IMAGE_H

namespace zelka {
namespace host {

struct Drive;
struct Refusal;
extern const Drive image_drive;

// The image file named for the drive (0 for A:), as named; null for none.
// Looks at the environment only.
const char* image_file(int letter);

// True when the drive's image was found usable: a FAT volume. The image is
// opened and its boot sectors read at the first call per drive.
bool image_opened(int letter);

// True when the drive's image can be used for the run; false, with why,
// when not.
bool image_usable(int letter, Refusal* why);

}  // namespace host
}  // namespace zelka

#endif
