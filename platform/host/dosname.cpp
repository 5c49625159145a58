// Which DOS the PC folder's PC runs: DOS.TXT in the PC folder names it by
// its first word, without regard to case: "FreeDOS" (reads FDCONFIG.SYS
// ahead of CONFIG.SYS), "DR-DOS" (the DR-DOS family, DCONFIG.SYS) or
// "DOSBox" (the DOS built into DOSBox, which reads no startup file of C:
// when it starts again). A PC folder without the file, or with any other
// first word in it, runs MS-DOS: the sample PC has none. (A C: image's DOS
// is told by its kernel file, image.cpp.)
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "dos_kinds.h"
#include "drive.h"
#include "folder.h"

namespace zelka {
namespace host {

namespace {

// DOS.TXT's word as people write it: after a UTF-8 byte order mark and any
// blanks, tabs or line ends, the letters and hyphens up to whatever comes
// first after them (a blank, a comma, a version, the line's end); into
// word, which has room for `room` bytes with its end (a longer word is cut,
// and then names no DOS).
void dos_word_of(const char* text, size_t len, char* word, size_t room) {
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

// The first word of DOS.TXT (dos_word_of); false without the file.
bool dos_txt_word(char (&word)[16]) {
    char path[HOST_PATH];
    int n = snprintf(path, sizeof path, "%s/DOS.TXT", pc_folder());
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[256];
    ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    if (got < 0) return false;
    dos_word_of(text, static_cast<size_t>(got), word, sizeof word);
    return true;
}

}  // namespace

const char* own_config_of_pc_folder() {
    char word[16];
    if (!dos_txt_word(word)) return nullptr;
    if (same_word(word, "FREEDOS")) return own_config_of(FREEDOS_KIND);
    if (same_word(word, "DR-DOS")) return own_config_of(DR_DOS_KIND);
    return own_config_of(MS_DOS_KIND);
}

bool pc_folder_runs_dosbox() {
    char word[16];
    return dos_txt_word(word) && same_word(word, "DOSBOX");
}

}  // namespace host
}  // namespace zelka
