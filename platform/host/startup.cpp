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

#include "drive.h"
#include "exports.h"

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
    base = base != nullptr ? base + 1 : image;
    const char* dot = strrchr(base, '.');
    const size_t stem = dot != nullptr && dot != base ? static_cast<size_t>(dot - image) : strlen(image);
    snprintf(raw, sizeof raw, "%.*s%s", static_cast<int>(stem), image,
             strcmp(image + stem, ".img") == 0 ? "-raw.img" : ".img");
    add_shell_word(line, len, room, raw);
}

// The first drive that cannot be used refuses the run.
void check_drives(char* line, size_t room) {
    Refusal why;
    if (drives_usable(&why) || no_argument()) return;
    size_t len = 0;
    add(line, len, room, why.text);
    add(line, len, room, why.file);
    add(line, len, room, " (");
    add(line, len, room, why.variable);
    add(line, len, room, ")");
    add(line, len, room, why.detail);
    add(line, len, room, why.tail);
    if (why.ends_in_command) {
        add(line, len, room, " ");
        add_shell_word(line, len, room, why.file);
        add(line, len, room, " ");
        add_raw_name(line, len, room, why.file);
        add(line, len, room, "\n");
    }
    refuse(line, len);
}

__attribute__((constructor)) void require_pc() {
    static char line[6 * HOST_PATH];
    clear_leftovers();
    check_drives(line, sizeof line);
    if (pc_is_emulator()) return;  // the other drives are the PC folder's, where it has them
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
