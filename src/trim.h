// TRIM: removal of white space at the ends of a text, in place. White space
// is 0x09 to 0x0D and 0x20; no byte from 0x80 up is. Each routine returns the
// pointer it was given.
#ifndef ZELKA_TRIM_H
#define ZELKA_TRIM_H

namespace zelka {

// True for the six white-space bytes.
bool is_white(char c);

char* rmlead(char* str);
char* rmtrail(char* str);
char* trimBlank(char* str);

}  // namespace zelka

#endif
