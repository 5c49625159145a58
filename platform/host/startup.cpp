// The one check the Linux build makes before the program starts: that the
// simulated PC exists and can be used. Without its folder every drive is
// invalid, and the run would clear the screen, show its panel and fail the
// first copy with nothing pointing at the cause; a disk image that is no FAT
// volume, or that a running emulator holds, would fail the same way or be
// changed under the emulator. The program itself (src/) knows no PC folder,
// so the check runs as a constructor of this file, which only the zelka
// executable links: before main's first step, and not in the benchmark or
// the fuzzers that link the rest of this backend.
//
// The help screen needs no PC: `zelka` with no argument is let through to
// it, whatever the check found. The refusal for a missing PC is also this
// build's own help for Linux: where it looks for the PC, how to make one,
// and (its second line) the images it takes instead; the help screen's own
// bytes are the DOS program's.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "images.h"
#include "pcfolder.h"

namespace zelka {
namespace host {

namespace {

const int FAILURE_STATUS = 99;

// The Linux build's help on disk images, below the refusal for a missing PC.
const char IMAGES_HELP[] =
    "zelka: or work on a disk image: ZELKA_PC=IMAGE makes a hard-disk image (its active FAT partition, "
    "else its first FAT one) or a floppy image drive C:, ZELKA_A=IMAGE to ZELKA_Z=IMAGE make an image "
    "the drive of that letter; a run on a C: image does not restart, an emulator boots the image with "
    "the new pair\n";

// Appends text to the line of length len (room for `room` bytes).
void add(char* line, size_t& len, size_t room, const char* text) {
    size_t n = strlen(text);
    if (len + n >= room) n = room - 1 - len;
    memcpy(line + len, text, n);
    len += n;
    line[len] = 0;
}

// The folder as a shell word, so that the suggested command can be pasted.
void add_shell_word(char* line, size_t& len, size_t room, const char* text) {
    bool plain = *text != 0;
    for (const char* p = text; *p != 0; ++p) {
        char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '/' || c == '.' || c == '-' || c == '_' || c == '+' || c == ',' || c == ':')) {
            plain = false;
        }
    }
    if (plain) return add(line, len, room, text);
    add(line, len, room, "'");
    for (const char* p = text; *p != 0; ++p) {
        const char one[2] = {*p, 0};
        add(line, len, room, *p == '\'' ? "'\\''" : one);
    }
    add(line, len, room, "'");
}

// True when the command line holds no argument at all, as the kernel has it.
// Read only when the PC cannot be used: the runs on a PC never pay for it.
bool no_argument() {
    int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 && memchr(buf, 0, static_cast<size_t>(n)) == buf + n - 1;
}

[[noreturn]] void refuse(const char* line, size_t len) {
    end_exports();
    ssize_t ignored = ::write(2, line, len);
    (void)ignored;
    ::_exit(FAILURE_STATUS);
}

// The image's name with ".img" for its extension (another ending when it has that one already).
void add_raw_name(char* line, size_t& len, size_t room, const char* image) {
    char raw[HOST_PATH + 8];
    const char* base = strrchr(image, '/');
    const char* dot = strrchr(base != nullptr ? base : image, '.');
    const size_t stem = dot != nullptr && dot != base + 1 && dot != image ? static_cast<size_t>(dot - image) : strlen(image);
    snprintf(raw, sizeof raw, "%.*s%s", static_cast<int>(stem), image,
             strcmp(image + stem, ".img") == 0 ? "-raw.img" : ".img");
    add_shell_word(line, len, room, raw);
}

// An image of another format than raw that cannot be exported: what is
// missing, and the one command that makes a raw image of it instead.
void add_not_exported(char* line, size_t& len, size_t room, int drive) {
    const DiskFormat format = image_format(drive);
    const char* file = image_file(drive);
    if (image_export_fault(drive) == EXPORT_FAILED) {
        add(line, len, room, "zelka: qemu-storage-daemon cannot open the ");
        add(line, len, room, format.name);
        add(line, len, room, " disk image ");
        add(line, len, room, file);
        add(line, len, room, " (");
        add(line, len, room, image_variable(drive));
        add(line, len, room, "): ");
        add(line, len, room, export_error());
        add(line, len, room, "\n");
        return;
    }
    const char* missing = image_export_fault(drive) == EXPORT_NO_DAEMON ? "qemu-storage-daemon is not installed (Debian: qemu-system-common)"
                          : image_export_fault(drive) == EXPORT_NO_FUSE ? "FUSE is not available (no /dev/fuse that this user can open)"
                                                                         : "fusermount3 is not installed (Debian: fuse3)";
    add(line, len, room, "zelka: the disk image ");
    add(line, len, room, file);
    add(line, len, room, " (");
    add(line, len, room, image_variable(drive));
    add(line, len, room, ") is a ");
    add(line, len, room, format.name);
    add(line, len, room, " image, which zelka opens through QEMU's qemu-storage-daemon as a FUSE file, and ");
    add(line, len, room, missing);
    add(line, len, room, "; or make a raw image of it and give that to the emulator and to zelka: qemu-img convert -f ");
    add(line, len, room, format.driver);
    add(line, len, room, " -O raw ");
    add_shell_word(line, len, room, file);
    add(line, len, room, " ");
    add_raw_name(line, len, room, file);
    add(line, len, room, "\n");
}

const char IN_USE[] = "zelka: the disk image ";
const char IN_USE_TAIL[] =
    " is in use: another program holds a lock on it, as a running emulator does; end that program, then run zelka again\n";

// Each drive kept in an image: readable, a FAT volume to mtools, and not
// held by an emulator. The first one that is not refuses the run.
void check_images(char* line, size_t room) {
    for (int drive = 0; drive < 26; ++drive) {
        if (!is_image_drive(drive)) continue;
        const char* text = nullptr;
        const DriveImage* image = drive_image(drive);
        char offset[32] = "";
        switch (image_fault(drive)) {
            case IMAGE_UNREADABLE:
                text = "zelka: cannot read the disk image ";
                break;
            case IMAGE_NO_FAT:
                text = "zelka: no FAT file system in the disk image ";
                break;
            case IMAGE_IN_USE:
                text = IN_USE;
                break;
            case IMAGE_NOT_EXPORTED:
                if (no_argument()) return;
                {
                    size_t len = 0;
                    add_not_exported(line, len, room, drive);
                    refuse(line, len);
                }
            case IMAGE_OK:
                break;
        }
        const char* tail = text == IN_USE ? IN_USE_TAIL : "\n";
        if (image != nullptr) {
            const int status = image_check(*image);
            if (status == 127) {
                text = "zelka: mtools (minfo, mdir, mcopy, mattrib) is needed for the disk image ";
            } else if (status != 0) {
                text = "zelka: mtools finds no FAT file system it can use in the disk image ";
                snprintf(offset, sizeof offset, " at byte %lld", image->offset);
            } else if (image_locked_by_other(*image)) {
                text = IN_USE;
                tail = IN_USE_TAIL;
            }
        }
        if (text == nullptr) continue;
        if (no_argument()) return;
        size_t len = 0;
        add(line, len, room, text);
        add(line, len, room, image_file(drive));
        add(line, len, room, " (");
        add(line, len, room, image_variable(drive));
        add(line, len, room, ")");
        add(line, len, room, offset);
        add(line, len, room, tail);
        refuse(line, len);
    }
}

__attribute__((constructor)) void require_pc() {
    static char line[6 * HOST_PATH];
    clear_leftovers();
    if (any_images()) check_images(line, sizeof line);
    if (c_is_image()) return;  // the other drives are the PC folder's, where it has them
    if (pc_kind() == PC_FOLDER) return;
    const char* pc = pc_folder();
    if (no_argument()) return;
    const bool named = ::getenv("ZELKA_PC") != nullptr && *::getenv("ZELKA_PC") != 0;
    size_t len = 0;
    add(line, len, sizeof line, "zelka: no simulated PC at ");
    add(line, len, sizeof line, pc);
    add(line, len, sizeof line, named ? " (ZELKA_PC)" : "");
    add(line, len, sizeof line, "; make one from the source tree with \"cp -r samples/pc ");
    add_shell_word(line, len, sizeof line, pc);
    add(line, len, sizeof line, "\", or set ZELKA_PC to a PC folder\n");
    add(line, len, sizeof line, IMAGES_HELP);
    refuse(line, len);
}

}  // namespace

}  // namespace host
}  // namespace zelka
