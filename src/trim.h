// TRIM: removal of white space at the ends of a text, in place. White space
// is 0x09 to 0x0D and 0x20; no byte from 0x80 up is.
#ifndef ZELKA_TRIM_H
#define ZELKA_TRIM_H

namespace zelka {

// True for the six white-space bytes.
bool is_white(char c);

// Removes the white space at both ends; returns the pointer it was given.
char* trimBlank(char* str);

}  // namespace zelka

#endif
