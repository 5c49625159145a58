#include "pathparts.h"

#include <string.h>

#include "drive.h"

namespace zelka {
namespace host {

static_assert(MAX_PARTS == HOST_PATH / 2, "each part takes at least \"/x\"");

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int drive_named(const char* dospath, const char** rest) {
    *rest = dospath;
    if (!is_letter(dospath[0]) || dospath[1] != ':') return -1;
    *rest = dospath + 2;
    return dospath[0] >= 'a' ? dospath[0] - 'a' : dospath[0] - 'A';
}

bool add_parts(const char* text, Part* parts, size_t& count) {
    const char* p = text;
    while (true) {
        const char* start = p;
        while (*p != 0 && *p != '\\' && *p != '/') ++p;
        size_t n = static_cast<size_t>(p - start);
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            if (count == 0) return false;  // never outside the drive's root
            --count;
        } else if (n > 0 && !(n == 1 && start[0] == '.')) {
            if (count == MAX_PARTS) return false;
            parts[count++] = Part{start, n};
        }
        if (*p == 0) return true;
        ++p;
    }
}

bool append(char* path, size_t& len, const char* text, size_t n) {
    if (len + n + 1 > HOST_PATH) return false;
    memcpy(path + len, text, n);
    len += n;
    path[len] = 0;
    return true;
}

}  // namespace host
}  // namespace zelka
