#include "fcopy.h"

#include "platform.h"

namespace zelka {

// Size of an open file, read through to its end; -1 when a read fails.
static int32_t size_by_reading(int in, char* buffer) {
    int32_t totcount = 0;
    int32_t incount;
    do {
        incount = file_read(in, buffer, COPY_BUFFER);
        if (incount < 0 || totcount > INT32_MAX - incount) return -1;
        totcount += incount;
    } while (incount == COPY_BUFFER);
    return totcount;
}

int32_t fcopy(const char* dest, const char* source) {
    int32_t totcount = 0;
    int in = file_open_read(source);
    if (in < 0) return -1;

    // Taken before the destination is opened, so that its absence never
    // empties a startup file for nothing.
    char* buffer = static_cast<char*>(mem_alloc(COPY_BUFFER));
    if (buffer == nullptr) {
        file_close(in);
        return -1;
    }

    // Opening the destination would empty the source before it is read.
    if (same_file(dest, source)) {
        totcount = size_by_reading(in, buffer);
        mem_free(buffer);
        file_close(in);
        return totcount;
    }

    // A disk too full for the new file keeps the old one: asked before the cut.
    int out = room_for(dest, file_size(source)) ? file_open_write(dest) : -1;
    if (out < 0) {
        mem_free(buffer);
        file_close(in);
        return -1;
    }

    // A failed read is no end of the file: a copy cut short there would be
    // reported as complete.
    bool written = true;
    int32_t incount;
    do {
        incount = file_read(in, buffer, COPY_BUFFER);
        if (incount < 0 || totcount > INT32_MAX - incount) {  // no count to report past 2 GiB
            written = false;
        } else {
            totcount += incount;
            if (incount > 0 && file_write(out, buffer, static_cast<uint16_t>(incount)) != incount) {
                written = false;
            }
        }
    } while (written && incount == COPY_BUFFER);

    mem_free(buffer);
    file_close(in);
    if (!file_close(out)) written = false;
    // Some DOS file systems ignore the cut of an existing file and keep its
    // old tail: only the directory entry shows what the file now holds.
    if (written && file_size(dest) != totcount) written = false;
    return written ? totcount : -1;
}

}  // namespace zelka
