// The one check the Linux build makes before the program starts: that the
// simulated PC exists. Without its folder every drive is invalid, and the run
// would clear the screen, show its panel and fail the first copy with nothing
// pointing at the cause. The program itself (src/) knows no PC folder, so the
// check runs as a constructor of this file, which only the zelka executable
// links: before main's first step, and not in the benchmark or the fuzzers
// that link the rest of this backend.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pcfolder.h"

namespace zelka {
namespace host {

namespace {

const int FAILURE_STATUS = 99;

// The folder as a shell word, so that the suggested command can be pasted.
std::string shell_word(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '/' || c == '.' || c == '-' || c == '_' || c == '+' || c == ',' || c == ':')) {
            plain = false;
        }
    }
    if (plain) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

__attribute__((constructor)) void require_pc_folder() {
    const std::string pc = pc_folder();
    struct stat st;
    if (::stat(pc.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    const bool named = ::getenv("ZELKA_PC") != nullptr && *::getenv("ZELKA_PC") != 0;
    const std::string line = "zelka: no simulated PC at " + pc + (named ? " (ZELKA_PC)" : "") +
                             "; make one from the source tree with \"cp -r samples/pc " + shell_word(pc) +
                             "\", or set ZELKA_PC to a PC folder\n";
    ssize_t ignored = ::write(2, line.data(), line.size());
    (void)ignored;
    ::_exit(FAILURE_STATUS);
}

}  // namespace

}  // namespace host
}  // namespace zelka
