// Code page 437 on a UTF-8 terminal. The program's texts are PC text (the
// panel's squares are byte 0xFE); a UTF-8 terminal would show each upper-half
// byte as a replacement character or drop it. Only the terminal sees the
// translation: a redirected stream gets the bytes unchanged.
#include "screen.h"

#include <stdlib.h>
#include <strings.h>
#include <string.h>
#include <unistd.h>

namespace zelka {
namespace host {

namespace {

// Unicode for 0x80 to 0xFF as the PC's character generator draws them.
const uint16_t UPPER_HALF[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
    0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192,
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
    0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510,
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
    0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229,
    0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248,
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};

bool names_utf8(const char* charset) {
    return strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0;
}

// The character set the locale variables name, the first one set of
// LC_ALL, LC_CTYPE and LANG deciding ("C.UTF-8", "en_US.utf8"). Taken from
// the name alone, not from an installed locale: a named locale that is not
// installed still says what the terminal speaks, and loading one would cost
// a static program more than the rest of its run.
bool locale_is_utf8() {
    static const char* const VARIABLES[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* name = nullptr;
    for (const char* var : VARIABLES) {
        name = ::getenv(var);
        if (name != nullptr && *name != 0) break;
        name = nullptr;
    }
    if (name == nullptr) return false;
    const char* dot = ::strchr(name, '.');
    if (dot == nullptr) return false;
    char charset[16];
    size_t n = ::strcspn(dot + 1, "@");
    if (n >= sizeof charset) return false;
    ::memcpy(charset, dot + 1, n);
    charset[n] = 0;
    return names_utf8(charset);
}

}  // namespace

bool shows_cp437_as_utf8(int fd) {
    static signed char decided[3] = {-1, -1, -1};
    // The names first: they cost no system call.
    if (fd < 0 || fd > 2) return locale_is_utf8() && ::isatty(fd);
    if (decided[fd] < 0) decided[fd] = locale_is_utf8() && ::isatty(fd) ? 1 : 0;
    return decided[fd] == 1;
}

size_t cp437_to_utf8(unsigned char byte, char* out) {
    if (byte < 0x80) {
        out[0] = static_cast<char>(byte);
        return 1;
    }
    const uint16_t u = UPPER_HALF[byte - 0x80];
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
}

}  // namespace host
}  // namespace zelka
