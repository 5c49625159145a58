// A drive of the simulated PC, behind one small interface: a folder drive
// (a one-letter subfolder of the PC folder, folder.cpp) or an image drive
// (a FAT volume in a disk image, image.cpp). Which one serves a path is
// chosen in one place, drives.cpp; files.cpp holds the open files' handles
// and buffers and asks the drive for the rest.
//
// A file open on a drive is a host descriptor of its bytes (a file of an
// image: a host copy), so the reads and writes are the same calls on every
// drive; the drive opens it, finishes it at the close, and answers for its
// entry, attributes, room and identity.
#ifndef ZELKA_HOST_DRIVE_H
#define ZELKA_HOST_DRIVE_H

#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

namespace zelka {
namespace host {

// Room for any host path the backend builds, terminator included: the PC
// folder and a DOS path of at most 255 bytes fit many times over, and every
// buffer of this size on the stack is a page the process touches.
const size_t HOST_PATH = 1024;

// The most files open at once, and so the slots a drive may keep records for.
const int MAX_FILES = 16;

struct Drive;

// What placing a path on its drive already looked up there: known only
// when it made a look-up of the whole path that answers for the file
// itself (a folder drive's lstat of a name that is no symbolic link).
struct Found {
    bool known;
    bool exists;
    struct stat st;
};

// A DOS path placed on the drive that holds it.
struct Place {
    const Drive* drive;
    int letter;              // 0 for A:
    char path[HOST_PATH];    // as the drive names it: a host path, or "::/ZELKA/DOS.BAT" in an image
    Found found;
};

// The entry at a place, for a file about to be cut.
struct Attributes {
    bool exists;
    bool directory;
    bool read_only, hidden, system;
};

// What the Linux build says before the program starts when a drive cannot
// be used: text, the image file, " (", variable, ")", detail, tail.
struct Refusal {
    const char* text;
    const char* file;
    const char* variable;
    char detail[32];
    const char* tail;
    // The tail is the start of a command that the image file and the name
    // of a raw copy of it end, as shell words, with the newline.
    bool ends_in_command;
};

// A file opened for reading: its descriptor (-1: none) and the
// descriptor's fstat.
struct OpenedForReading {
    int fd;
    struct stat st;
};

struct Drive {
    // Places the DOS path on the drive of that letter (rest: the path after
    // its letter and colon, or all of it); false when it cannot be placed.
    bool (*place)(const char* dospath, int letter, const char* rest, Place* at);
    // Opens the file at the place for reading; fd -1 when there is none
    // (a folder, a device, a file that cannot be read). slot is the handle,
    // for the drive's own record of the file.
    OpenedForReading (*open_read)(const Place& at, int slot);
    // What the entry at the place is; false when that cannot be told.
    bool (*attributes)(const Place& at, Attributes* attributes);
    // Creates or cuts the file at the place, whose entry is `old` (no
    // folder, not read-only): a descriptor to write its new bytes to, or -1.
    int (*open_write)(const Place& at, int slot, const Attributes& old);
    // Closes the descriptor fd of the file written on slot and finishes the
    // file; ok says every byte reached the descriptor. False when the file
    // is not complete.
    bool (*close_write)(int slot, int fd, bool ok);
    // The size the place's entry gives; -1 for none, a folder, past 2 GiB.
    int32_t (*entry_size)(const Place& at);
    // room_for of the platform, for a place on this drive.
    bool (*room)(const Place& at, int32_t size);
    // True when two places on this drive name one file (names_one_file
    // of the platform).
    bool (*one_file)(const Place& a, const Place& b);
    // The file the drive's DOS reads ahead of CONFIG.SYS, when it is the
    // boot drive (own_config_name of the platform).
    const char* (*own_config)(int letter);
};

// Places a DOS path on its drive; false when the path is on no drive the
// PC has, or cannot be placed there (too long, above the root, a wildcard
// in an image).
bool place(const char* dospath, Place* at);

// The drive of a letter (0 for A:), null when the PC has none there.
const Drive* drive_of(int letter);

// The current drive and its current directory, taken from the process's
// working directory ("WORK\SUB", upper case, no leading backslash). Worked
// out at the first call, which only relative paths and the drive and
// directory queries make.
struct Position {
    int drive;
    char dir[PATH_MAX];
};
const Position& current_position();

// False, with why, for the first drive that cannot be used.
bool drives_usable(Refusal* why);

// True when the PC is the emulator that boots drive C: (C: is an image):
// there is no BIOS data area to write, and a restart is none.
bool pc_is_emulator();

// The PC folder: $ZELKA_PC, or ~/.zelka-pc when that is unset. Empty when
// it does not fit HOST_PATH.
const char* pc_folder();

// What the PC folder's path names, looked up once.
enum PcKind { PC_UNKNOWN, PC_FOLDER, PC_OTHER, PC_MISSING };
PcKind pc_kind();

}  // namespace host
}  // namespace zelka

#endif
