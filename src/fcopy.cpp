#include "fcopy.h"

#include "platform.h"

namespace zelka {

uint32_t copy_checksum;

// Reads the open source through to its end, handing each block to out
// unless out is below 0, and keeps the checksum of what it read. The count
// of bytes read, or -1 when a read or a write fails or the count would pass
// 2 GiB. A failed read is no end of the file: a copy cut short there would
// be reported as complete.
static int32_t pass_through(int in, int out, char* buffer) {
    int32_t totcount = 0;
    int32_t incount;
    copy_checksum = 2166136261u;
    do {
        incount = file_read(in, buffer, COPY_BUFFER);
        if (incount < 0 || totcount > INT32_MAX - incount) return -1;
        totcount += incount;
        // Each block from its end: one instruction a byte fewer, and every
        // read of one file's bytes takes the same blocks (1,024 bytes but
        // the last) the same way.
        for (int32_t i = incount; --i >= 0;) copy_checksum = (copy_checksum ^ static_cast<uint8_t>(buffer[i])) * 16777619u;
        if (out >= 0 && incount > 0 && file_write(out, buffer, static_cast<uint16_t>(incount)) != incount) return -1;
    } while (incount == COPY_BUFFER);
    return totcount;
}

// The source's size as it stood before its destination was cut (size_rules.h).
static int32_t source_size;

int32_t fcopy(const char* dest, const char* source) {
    int in = file_open_read(source);
    if (in < 0) return -1;

    // Taken before the destination is opened, so that its absence never
    // empties a startup file for nothing.
    char* buffer = static_cast<char*>(mem_alloc(COPY_BUFFER));
    if (buffer == nullptr) {
        file_close(in);
        return -1;
    }

    // Opening the destination would empty the source before it is read. The
    // source's name is first asked against itself: a backend that cannot
    // resolve it (its canonical name cannot be had) cannot tell it from the
    // destination either. Then it is asked against the destination: one
    // call in a loop rather than two calls (the smaller code). A file copied
    // onto its own text (the read again) is one file, whether the backend
    // could tell or not, and nothing is written to it.
    const char* name = source;
    bool itself = source == dest;
    while (!itself && names_one_file(source, name)) {
        itself = name == dest;  // read through, left alone
        name = dest;
    }
    const bool told = name == dest;  // it knew the source by its own name
    int out = -1;
    if (!itself) {
        // A disk too full for the new file keeps the old one: asked before the cut.
        if (told && room_for(dest, source_size = file_size(in))) out = file_open_write(dest);
        if (out < 0) {
            mem_free(buffer);
            file_close(in);
            return -1;
        }
    }

    int32_t totcount = pass_through(in, out, buffer);
    mem_free(buffer);
    file_close(in);
    if (out >= 0) {
        if (!file_close(out)) totcount = -1;
        // Some DOS file systems ignore the cut of an existing file and keep its
        // old tail: only the directory entry shows what the file now holds.
        if (totcount != source_size || entry_size(dest) != totcount) totcount = -1;
    }
    return totcount;
}

}  // namespace zelka
