// What a PC screen shows for the program's bytes, on a Linux terminal.
#ifndef ZELKA_HOST_SCREEN_H
#define ZELKA_HOST_SCREEN_H

#include <stddef.h>
#include <stdint.h>

namespace zelka {
namespace host {

// True when bytes written to fd should be shown as code page 437 in UTF-8:
// fd is a terminal and the locale's character set is UTF-8. Decided once per
// handle; a file or a pipe is never translated.
bool shows_cp437_as_utf8(int fd);

// Writes the UTF-8 form of one code page 437 byte into out (room for 3
// bytes) and returns its length. Bytes below 0x80 stay as they are, so that
// CR, LF and the terminal's control sequences keep working.
size_t cp437_to_utf8(unsigned char byte, char* out);

}  // namespace host
}  // namespace zelka

#endif
