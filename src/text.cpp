#include "text.h"

#include "clib.h"
#include "size_rules.h"

namespace zelka {

bool text_append(Text& dst, const char* src) {
    // A text with no terminator inside its array is treated as full.
    char* at = dst;
    char* const end = dst + TEXT_MAX;
    while (at < end && *at != 0) ++at;
    while (*src != 0 && at < end) *at++ = *src++;
    *at = 0;
    return *src == 0;
}

// An append to the empty text: one copy loop, not two (size_rules.h).
bool text_copy(Text& dst, const char* src) {
    dst[0] = 0;
    return text_append(dst, src);
}

int text_length(const char* s) { return static_cast<int>(strlen(s)); }

static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void text_upper(char* s) {
    for (; *s != 0; ++s) *s = upper(*s);
}

bool text_equal(const char* a, const char* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool text_prefix_nocase(const char* s, const char* prefix) {
    // The end of s differs from any character of prefix: no test of its own.
    for (; *prefix != 0; ++s, ++prefix) {
        if (upper(*s) != upper(*prefix)) return false;
    }
    return true;
}

bool text_ends_backslash(const char* s) {
    int n = text_length(s);
    return n > 0 && s[n - 1] == '\\';
}

}  // namespace zelka
