// Byte-for-byte file copy.
#ifndef ZELKA_FCOPY_H
#define ZELKA_FCOPY_H

#include <stdint.h>

namespace zelka {

const uint16_t COPY_BUFFER = 1024;

// Copies source over dest. Returns the number of bytes copied (0 for an
// empty source), or -1 when a file failed to open, no buffer was to be had,
// or a write or the closing of dest failed. When both name one file, the file
// is left as it is and its size is returned.
int32_t fcopy(const char* dest, const char* source);

}  // namespace zelka

#endif
