// Which DOS the simulated PC runs: DOS.TXT in the PC folder names it by its
// first word, without regard to case: "FreeDOS" (reads FDCONFIG.SYS ahead of
// CONFIG.SYS) or "DR-DOS" (the DR-DOS family, DCONFIG.SYS). A PC folder
// without the file, or with any other first word in it, runs MS-DOS: the
// sample PC has none.
//
// A C: kept in a disk image is the disk an emulator boots, so its DOS is
// the one whose kernel file lies in its root: KERNEL.SYS is FreeDOS's,
// DRBIO.SYS the DR-DOS family's since 7.02. The older members of that
// family load from IBMBIO.COM, as PC DOS does, and are taken for it.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "images.h"
#include "pcfolder.h"
#include "platform.h"

namespace zelka {

namespace {

// DOS.TXT's word as people write it: after a UTF-8 byte order mark and any
// blanks, tabs or line ends, the letters and hyphens up to whatever comes
// first after them (a blank, a comma, a version, the line's end); into
// word, which has room for `room` bytes with its end (a longer word is cut,
// and then names no DOS).
void dos_txt_word(const char* text, size_t len, char* word, size_t room) {
    size_t at = 0;
    if (len >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF') at = 3;
    while (at < len && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    size_t n = 0;
    for (; at < len && n + 1 < room; ++at, ++n) {
        const char c = text[at];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-')) break;
        word[n] = c;
    }
    word[n] = 0;
}

// The same letters, without regard to the case of A to Z.
bool same_word(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// A file (no folder) of that name in the image's root.
bool in_image_root(const host::DriveImage& image, const char* inner) {
    host::ImageEntry e;
    return host::image_lookup(image, inner, &e, nullptr) && e.exists && !e.directory;
}

const char* own_config_of_image() {
    const host::DriveImage* c = host::drive_image(2);
    if (c == nullptr) return nullptr;
    if (in_image_root(*c, "::/KERNEL.SYS")) return "FDCONFIG.SYS";
    if (in_image_root(*c, "::/DRBIO.SYS")) return "DCONFIG.SYS";
    return nullptr;
}

}  // namespace

const char* own_config_name() {
    if (host::c_is_image()) return own_config_of_image();
    char path[host::HOST_PATH];
    int n = snprintf(path, sizeof path, "%s/DOS.TXT", host::pc_folder());
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return nullptr;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    char text[256];
    ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    if (got < 0) return nullptr;
    char word[16];
    dos_txt_word(text, static_cast<size_t>(got), word, sizeof word);
    if (same_word(word, "FREEDOS")) return "FDCONFIG.SYS";
    if (same_word(word, "DR-DOS")) return "DCONFIG.SYS";
    return nullptr;
}

}  // namespace zelka
