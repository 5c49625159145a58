// Byte-for-byte file copy.
#ifndef ZELKA_FCOPY_H
#define ZELKA_FCOPY_H

#include <stdint.h>

namespace zelka {

const uint16_t COPY_BUFFER = 1024;

// Copies source over dest. Returns the number of bytes copied (0 for an
// empty source), or -1 when a file failed to open (a source that is no
// regular file included), no buffer was to be had, a read, a write or the
// closing of dest failed, or dest's size afterwards is not the count. dest is
// not touched unless both files opened, the buffer was had, the same-file
// test found the source to be itself and dest's drive has room for the
// source. When both name one file, the file is left as it is and its size is
// returned.
int32_t fcopy(const char* dest, const char* source);

}  // namespace zelka

#endif
