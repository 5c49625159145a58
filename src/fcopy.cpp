#include "fcopy.h"

#include "platform.h"

namespace zelka {

// Reads up to a full buffer; a failed read counts as the end of the file.
static uint16_t read_block(int in, char* buffer) {
    int32_t n = file_read(in, buffer, COPY_BUFFER);
    return n > 0 ? static_cast<uint16_t>(n) : 0;
}

// Size of an open file, read through to its end.
static int32_t size_by_reading(int in, char* buffer) {
    int32_t totcount = 0;
    uint16_t incount;
    do {
        incount = read_block(in, buffer);
        if (totcount > INT32_MAX - incount) return -1;
        totcount += incount;
    } while (incount == COPY_BUFFER);
    return totcount;
}

int32_t fcopy(const char* dest, const char* source) {
    int32_t totcount = 0;
    int in = file_open_read(source);
    if (in < 0) return -1;

    // Opening the destination would empty the source before it is read.
    if (same_file(dest, source)) {
        char* buffer = static_cast<char*>(mem_alloc(COPY_BUFFER));
        if (buffer != nullptr) totcount = size_by_reading(in, buffer);
        mem_free(buffer);
        file_close(in);
        return buffer != nullptr ? totcount : -1;
    }

    int out = file_open_write(dest);
    if (out < 0) {
        file_close(in);
        return -1;
    }
    char* buffer = static_cast<char*>(mem_alloc(COPY_BUFFER));
    if (buffer == nullptr) {
        file_close(in);
        file_close(out);
        return -1;
    }

    bool written = true;
    uint16_t incount;
    do {
        incount = read_block(in, buffer);
        if (totcount > INT32_MAX - incount) written = false;  // no count to report past 2 GiB
        totcount += written ? incount : 0;
        if (written && incount > 0 && file_write(out, buffer, incount) != incount) written = false;
    } while (written && incount == COPY_BUFFER);

    mem_free(buffer);
    file_close(in);
    if (!file_close(out)) written = false;
    return written ? totcount : -1;
}

}  // namespace zelka
