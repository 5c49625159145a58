// Fixed texts of 255 bytes: at most 254 characters and a terminating zero.
// Every write into such a text goes through text_copy or text_append, which
// never pass the bound and say whether the whole source fitted.
#ifndef ZELKA_TEXT_H
#define ZELKA_TEXT_H

#include <stdint.h>

namespace zelka {

const int TEXT_SIZE = 255;
const int TEXT_MAX = TEXT_SIZE - 1;

typedef char Text[TEXT_SIZE];

// Copies src into dst, cut to what fits. Returns false when src was cut.
bool text_copy(Text& dst, const char* src);

// Appends src behind dst's text, cut to what fits. Returns false when cut.
bool text_append(Text& dst, const char* src);

// Number of characters before the terminator.
int text_length(const char* s);

// Turns a to z into A to Z, in place; every other byte stays.
void text_upper(char* s);

// True when both texts are equal byte for byte.
bool text_equal(const char* a, const char* b);

// True when the first n characters of s equal prefix, ignoring the case of a to z.
bool text_prefix_nocase(const char* s, const char* prefix);

// True when the last character is a backslash.
bool text_ends_backslash(const char* s);

}  // namespace zelka

#endif
