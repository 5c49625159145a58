// Files of the simulated PC, on plain descriptors with a large buffer per
// handle, so that the program's 1 KiB reads and writes do not each become a
// system call. What a copy asks about its files (is it a regular file, are
// two names one file, how long is it now) is answered from the descriptors
// it has open where it can be, not by looking the names up again.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pcfolder.h"
#include "platform.h"

namespace zelka {

namespace {

const int MAX_FILES = 16;
const size_t HOST_BUFFER = 256 * 1024;
// For the life of the process: a buffer this size from malloc would be
// mapped and unmapped on every open and close. Only what a file uses of it
// is ever touched.
char buffers[MAX_FILES][HOST_BUFFER];

const size_t DOS_NAME = 256;  // the program's paths are texts of 255 bytes

// What a name's file is, as fstat or stat told it.
struct Identity {
    bool exists;
    dev_t dev;
    ino_t ino;
    mode_t mode;
    off_t size;
};

Identity identity_of(const struct stat& st) { return Identity{true, st.st_dev, st.st_ino, st.st_mode, st.st_size}; }

// Zero-initialised: every slot free.
struct OpenFile {
    bool used;
    int fd;
    bool writing;
    bool failed;       // a read or a write of the buffer failed
    bool at_end;       // read up to the size the file had when opened, by a short read
    size_t start, end; // reading: the buffered bytes; writing: end bytes held
    off_t offset;      // reading: bytes read from the file so far
    char dos[DOS_NAME];  // the name it was opened by ("" when too long)
    Identity id;         // of a file opened for reading, from fstat
};
OpenFile files[MAX_FILES];

// The last file written and closed: its name and its size as fstat gave it
// just before the close (-1 when it is no regular file). A copy asks for the
// size of its destination right after closing it; nothing in between
// changes it.
struct ClosedFile {
    char dos[DOS_NAME];
    int32_t size;
};
ClosedFile last_closed = {"", -1};

// The last name looked up by stat, for the open that follows at once: a
// copy asks whether its destination is its source, then opens it.
struct Looked {
    char dos[DOS_NAME];
    Identity id;
};
Looked last_looked = {"", {}};

void copy_name(char* to, const char* dos) {
    size_t n = strlen(dos);
    if (n >= DOS_NAME) n = 0;  // too long to remember: never matches
    memcpy(to, dos, n);
    to[n] = 0;
}

bool names_equal(const char* remembered, const char* dos) { return remembered[0] != 0 && strcmp(remembered, dos) == 0; }

// stat of a host path; exists is false when there is nothing there.
Identity stat_identity(const char* hostpath) {
    struct stat st;
    if (::stat(hostpath, &st) != 0) return Identity{false, 0, 0, 0, 0};
    return identity_of(st);
}

int add_file(int fd, bool writing, const char* dos, const Identity& id) {
    for (int h = 0; h < MAX_FILES; ++h) {
        if (!files[h].used) {
            OpenFile& f = files[h];
            f.used = true;
            f.fd = fd;
            f.writing = writing;
            f.failed = false;
            f.at_end = false;
            f.start = f.end = 0;
            f.offset = 0;
            copy_name(f.dos, dos);
            f.id = id;
            return h;
        }
    }
    ::close(fd);
    return -1;
}

OpenFile* find_file(int handle) {
    if (handle < 0 || handle >= MAX_FILES || !files[handle].used) return nullptr;
    return &files[handle];
}

// Writes all n bytes, unless the file fails or is full.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool flush(OpenFile& f, int handle) {
    if (f.end > 0 && !f.failed && !write_all(f.fd, buffers[handle], f.end)) f.failed = true;
    f.end = 0;
    return !f.failed;
}

// Fills the read buffer; false on a read error.
bool fill(OpenFile& f, int handle) {
    f.start = f.end = 0;
    if (f.at_end) return true;
    ssize_t got;
    do {
        got = ::read(f.fd, buffers[handle], HOST_BUFFER);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    f.end = static_cast<size_t>(got);
    f.offset += got;
    // A short read that reaches the size fstat gave is the end: no second
    // call to hear it. Past that size (the file grew) the reads go on.
    if (f.end < HOST_BUFFER && f.offset >= f.id.size) f.at_end = true;
    return true;
}

int32_t size_of(const Identity& id) {
    return id.exists && S_ISREG(id.mode) && id.size <= INT32_MAX ? static_cast<int32_t>(id.size) : -1;
}

}  // namespace

// No O_CLOEXEC: the program starts no other program, and musl would spend a
// call on it. Opened before it is looked at, as DOS opens a device and then
// asks what it is: without waiting (a FIFO would wait for a writer), and kept only when
// it is a regular file (a device never ends).
int file_open_read(const char* path) {
    last_looked.dos[0] = 0;
    last_closed.dos[0] = 0;
    char hostpath[host::HOST_PATH];
    if (!host::map_dos_path(path, hostpath)) return -1;
    // O_NOCTTY: a terminal opened here must not become the process's own.
    int fd = ::open(hostpath, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return add_file(fd, false, path, identity_of(st));
}

int file_open_write(const char* path) {
    char hostpath[host::HOST_PATH];
    if (!host::map_dos_path(path, hostpath)) return -1;
    const Identity id = names_equal(last_looked.dos, path) ? last_looked.id : stat_identity(hostpath);
    last_looked.dos[0] = 0;
    last_closed.dos[0] = 0;
    if (id.exists) {
        if (S_ISDIR(id.mode)) return -1;
        // No write permission stands for DOS's read-only attribute, even for root.
        if (S_ISREG(id.mode) && (id.mode & 0222) == 0) return -1;
    }
    int fd = ::open(hostpath, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    if (!id.exists) host::note_created(hostpath);
    return add_file(fd, true, path, Identity{false, 0, 0, 0, 0});
}

int32_t file_read(int handle, void* buf, uint16_t n) {
    last_looked.dos[0] = 0;
    OpenFile* f = find_file(handle);
    if (f == nullptr || f->writing || f->failed) return -1;
    char* to = static_cast<char*>(buf);
    size_t done = 0;
    while (done < n) {
        if (f->start == f->end) {
            if (f->at_end) break;
            if (!fill(*f, handle)) {
                // What came before the error is no end of the file.
                f->failed = true;
                return -1;
            }
            if (f->end == 0) break;
        }
        size_t take = f->end - f->start;
        if (take > n - done) take = n - done;
        memcpy(to + done, buffers[handle] + f->start, take);
        f->start += take;
        done += take;
    }
    return static_cast<int32_t>(done);
}

int32_t file_write(int handle, const void* buf, uint16_t n) {
    last_looked.dos[0] = 0;
    OpenFile* f = find_file(handle);
    if (f == nullptr || !f->writing || f->failed) return -1;
    if (f->end + n > HOST_BUFFER && !flush(*f, handle)) return -1;
    memcpy(buffers[handle] + f->end, buf, n);
    f->end += n;
    return n;
}

bool file_close(int handle) {
    last_looked.dos[0] = 0;
    OpenFile* f = find_file(handle);
    if (f == nullptr) return false;
    bool ok = true;
    if (f->writing) {
        ok = flush(*f, handle);
        struct stat st;
        last_closed.size = ok && ::fstat(f->fd, &st) == 0 ? size_of(identity_of(st)) : -1;
        copy_name(last_closed.dos, ok ? f->dos : "");
    }
    if (::close(f->fd) != 0) ok = false;
    f->used = false;
    return ok;
}

int32_t file_size(const char* path) {
    last_looked.dos[0] = 0;
    if (names_equal(last_closed.dos, path)) return last_closed.size;
    char hostpath[host::HOST_PATH];
    if (!host::map_dos_path(path, hostpath)) return -1;
    return size_of(stat_identity(hostpath));
}

// A name open for reading is known by its descriptor; another is looked up,
// and remembered for the open that follows.
bool same_file(const char* a, const char* b) {
    Identity ids[2];
    const char* names[2] = {a, b};
    last_looked.dos[0] = 0;
    for (int i = 0; i < 2; ++i) {
        bool known = false;
        for (const OpenFile& f : files) {
            if (f.used && !f.writing && names_equal(f.dos, names[i])) {
                ids[i] = f.id;
                known = true;
                break;
            }
        }
        if (known) continue;
        char hostpath[host::HOST_PATH];
        if (!host::map_dos_path(names[i], hostpath)) return false;
        ids[i] = stat_identity(hostpath);
        copy_name(last_looked.dos, names[i]);
        last_looked.id = ids[i];
    }
    return ids[0].exists && ids[1].exists && ids[0].dev == ids[1].dev && ids[0].ino == ids[1].ino;
}

// Work memory from a few static blocks of the largest size asked for:
// musl's malloc maps and unmaps a page for every copy buffer. Under the
// sanitizers, malloc, so that they see each block's bounds.
#if defined(__SANITIZE_ADDRESS__)
#define ZELKA_HOST_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKA_HOST_MALLOC 1
#endif
#endif

#ifdef ZELKA_HOST_MALLOC
void* mem_alloc(uint16_t n) { return ::malloc(n); }

void mem_free(void* p) { ::free(p); }
#else
namespace {
const int WORK_BLOCKS = 4;
alignas(16) char work[WORK_BLOCKS][65536];
bool work_taken[WORK_BLOCKS];
}  // namespace

void* mem_alloc(uint16_t n) {
    for (int i = 0; i < WORK_BLOCKS; ++i) {
        if (!work_taken[i]) {
            work_taken[i] = true;
            return work[i];
        }
    }
    return ::malloc(n);
}

void mem_free(void* p) {
    for (int i = 0; i < WORK_BLOCKS; ++i) {
        if (p == work[i]) {
            work_taken[i] = false;
            return;
        }
    }
    ::free(p);
}
#endif

}  // namespace zelka
