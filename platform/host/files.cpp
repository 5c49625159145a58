// Files of the simulated PC, through stdio with large buffers so that the
// program's 1 KiB reads and writes do not each become a system call.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "pcfolder.h"
#include "platform.h"

namespace zelka {

namespace {

const int MAX_FILES = 16;
const size_t HOST_BUFFER = 256 * 1024;
// One stream buffer per handle, for the life of the process: a buffer this
// size from malloc would be mapped and unmapped on every open and close.
char buffers[MAX_FILES][HOST_BUFFER];

struct OpenFile {
    FILE* stream;
    bool failed;
};
OpenFile files[MAX_FILES];

int add_file(FILE* stream) {
    for (int h = 0; h < MAX_FILES; ++h) {
        if (files[h].stream == nullptr) {
            // Given no buffer, glibc keeps its own of st_blksize (4 KiB) and
            // ignores the size asked for.
            ::setvbuf(stream, buffers[h], _IOFBF, HOST_BUFFER);
            files[h] = OpenFile{stream, false};
            return h;
        }
    }
    ::fclose(stream);
    return -1;
}

OpenFile* find_file(int handle) {
    if (handle < 0 || handle >= MAX_FILES || files[handle].stream == nullptr) return nullptr;
    return &files[handle];
}

}  // namespace

int file_open_read(const char* path) {
    char hostpath[host::HOST_PATH];
    struct stat st;
    // A FIFO would wait for a writer and a device never ends: neither is a
    // startup file.
    if (!host::map_dos_path(path, hostpath) || ::stat(hostpath, &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    FILE* f = ::fopen(hostpath, "rb");
    return f != nullptr ? add_file(f) : -1;
}

int file_open_write(const char* path) {
    char hostpath[host::HOST_PATH];
    if (!host::map_dos_path(path, hostpath)) return -1;
    struct stat st;
    if (::stat(hostpath, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return -1;
        // No write permission stands for DOS's read-only attribute, even for root.
        if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return -1;
    }
    FILE* f = ::fopen(hostpath, "wb");
    return f != nullptr ? add_file(f) : -1;
}

int32_t file_read(int handle, void* buf, uint16_t n) {
    OpenFile* f = find_file(handle);
    if (f == nullptr) return -1;
    size_t got = ::fread_unlocked(buf, 1, n, f->stream);  // one thread: no stream lock
    // fread hands over what it had before the error: a short count that
    // the copy would take for the end of the file.
    if (::ferror(f->stream)) return -1;
    return static_cast<int32_t>(got);
}

int32_t file_write(int handle, const void* buf, uint16_t n) {
    OpenFile* f = find_file(handle);
    if (f == nullptr) return -1;
    size_t put = ::fwrite_unlocked(buf, 1, n, f->stream);
    if (put < n) f->failed = true;
    return put == 0 && n > 0 ? -1 : static_cast<int32_t>(put);
}

bool file_close(int handle) {
    OpenFile* f = find_file(handle);
    if (f == nullptr) return false;
    bool ok = ::fclose(f->stream) == 0 && !f->failed;
    *f = OpenFile{nullptr, false};
    return ok;
}

int32_t file_size(const char* path) {
    char hostpath[host::HOST_PATH];
    struct stat st;
    if (!host::map_dos_path(path, hostpath) || ::stat(hostpath, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > INT32_MAX) {
        return -1;
    }
    return static_cast<int32_t>(st.st_size);
}

bool same_file(const char* a, const char* b) {
    char ha[host::HOST_PATH], hb[host::HOST_PATH];
    struct stat sa, sb;
    return host::map_dos_path(a, ha) && host::map_dos_path(b, hb) && ::stat(ha, &sa) == 0 && ::stat(hb, &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void* mem_alloc(uint16_t n) { return ::malloc(n); }

void mem_free(void* p) { ::free(p); }

}  // namespace zelka
