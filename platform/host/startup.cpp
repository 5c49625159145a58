// The one check the Linux build makes before the program starts: that the
// simulated PC exists. Without its folder every drive is invalid, and the run
// would clear the screen, show its panel and fail the first copy with nothing
// pointing at the cause. The program itself (src/) knows no PC folder, so the
// check runs as a constructor of this file, which only the zelka executable
// links: before main's first step, and not in the benchmark or the fuzzers
// that link the rest of this backend.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pcfolder.h"

namespace zelka {
namespace host {

namespace {

const int FAILURE_STATUS = 99;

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

__attribute__((constructor)) void require_pc_folder() {
    const char* pc = pc_folder();
    struct stat st;
    if (::stat(pc, &st) == 0 && S_ISDIR(st.st_mode)) return;
    const bool named = ::getenv("ZELKA_PC") != nullptr && *::getenv("ZELKA_PC") != 0;
    static char line[6 * HOST_PATH];
    size_t len = 0;
    add(line, len, sizeof line, "zelka: no simulated PC at ");
    add(line, len, sizeof line, pc);
    add(line, len, sizeof line, named ? " (ZELKA_PC)" : "");
    add(line, len, sizeof line, "; make one from the source tree with \"cp -r samples/pc ");
    add_shell_word(line, len, sizeof line, pc);
    add(line, len, sizeof line, "\", or set ZELKA_PC to a PC folder\n");
    ssize_t ignored = ::write(2, line, len);
    (void)ignored;
    ::_exit(FAILURE_STATUS);
}

}  // namespace

}  // namespace host
}  // namespace zelka
