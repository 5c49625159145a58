// Which DOS the simulated PC runs: DOS.TXT in the PC folder names it by its
// first word, without regard to case: "FreeDOS" (reads FDCONFIG.SYS ahead of
// CONFIG.SYS), "DR-DOS" (the DR-DOS family, DCONFIG.SYS) or "DOSBox" (the
// DOS built into DOSBox, which reads no startup file of C:). A PC folder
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

// The first word of DOS.TXT, up to a blank, a tab or the end of the line;
// false without the file.
bool dos_txt_word(char (&word)[16]) {
    char path[host::HOST_PATH];
    int n = snprintf(path, sizeof path, "%s/DOS.TXT", host::pc_folder());
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t got = ::read(fd, word, sizeof word - 1);
    ::close(fd);
    if (got < 0) return false;
    ssize_t len = 0;
    while (len < got && word[len] != ' ' && word[len] != '\t' && word[len] != '\r' && word[len] != '\n') ++len;
    word[len] = 0;
    return true;
}

}  // namespace

const char* own_config_name() {
    if (host::c_is_image()) return own_config_of_image();
    char word[16];
    if (!dos_txt_word(word)) return nullptr;
    if (same_word(word, "FREEDOS")) return "FDCONFIG.SYS";
    if (same_word(word, "DR-DOS")) return "DCONFIG.SYS";
    return nullptr;
}

// "DOSBox" in DOS.TXT: the PC plays DOSBox's own DOS. A C: image is a disk
// that some DOS boots, never that one.
bool dos_reads_startup_files() {
    char word[16];
    return host::c_is_image() || !dos_txt_word(word) || !same_word(word, "DOSBOX");
}

}  // namespace zelka
