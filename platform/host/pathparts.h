// A DOS path taken apart, the same way for every drive.
#ifndef ZELKA_HOST_PATHPARTS_H
#define ZELKA_HOST_PATHPARTS_H

#include <stddef.h>

namespace zelka {
namespace host {

struct Part {
    const char* text;
    size_t len;
};

// The most parts a path of HOST_PATH bytes holds: each takes at least "/x".
const size_t MAX_PARTS = 512;

// The drive a DOS path names with its letter and colon (0 for A:), -1 for a
// path without one; rest is what follows them.
int drive_named(const char* dospath, const char** rest);

// Adds the parts of text, split at \ and /, to the parts taken so far: empty
// ones and "." are left out, ".." takes the last one back. False for a ".."
// above the root, or for more parts than MAX_PARTS.
bool add_parts(const char* text, Part* parts, size_t& count);

// Appends n bytes of text to the path of length len (HOST_PATH bytes);
// false when it does not fit.
bool append(char* path, size_t& len, const char* text, size_t n);

}  // namespace host
}  // namespace zelka

#endif
