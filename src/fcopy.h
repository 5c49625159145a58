// Byte-for-byte file copy.
#ifndef ZELKA_FCOPY_H
#define ZELKA_FCOPY_H

#include <stdint.h>

#include "platform.h"

namespace zelka {

const uint16_t COPY_BUFFER = 1024;
static_assert(COPY_BUFFER <= MEM_BLOCK, "the copy's buffer is one block of work memory");

// A checksum (FNV-1a, 32 bits, over each block of 1,024 bytes from its
// last byte to its first) of the bytes the last fcopy read, so that a file
// can be read again later and shown to hold them still.
extern uint32_t copy_checksum;

// Copies source over dest. Returns the number of bytes copied (0 for an
// empty source), or -1 when a file failed to open (a source that is no
// regular file included), no buffer was to be had, a read, a write or the
// closing of dest failed, the bytes read were not the source's size as it
// stood when opened (a file cut or grown meanwhile), or dest's size
// afterwards is not the count. dest is not touched unless both files
// opened, the buffer was had, the same-file test found the source to be
// itself and dest's drive has room for the source. When both name one
// file (one path passed twice does, unasked), the file is read through,
// left as it is, and its size is returned.
int32_t fcopy(const char* dest, const char* source);

}  // namespace zelka

#endif
