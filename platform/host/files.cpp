// The open files of the simulated PC: handles, each with a large buffer, so
// that the program's 1 KiB reads and writes do not each become a system
// call. Each file is a host descriptor its drive opened (drive.h); the size
// of an open file is answered from that descriptor or by its drive, whether
// two names are one file by their drive.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive.h"
#include "line_ends.h"
#include "platform.h"

namespace zelka {

namespace {

const int MAX_FILES = host::MAX_FILES;
const size_t HOST_BUFFER = 256 * 1024;
// For the life of the process: a buffer this size from malloc would be
// mapped and unmapped on every open and close. Only what a file uses of it
// is ever touched.
char buffers[MAX_FILES][HOST_BUFFER];

const size_t DOS_NAME = 256;  // the program's paths are texts of 255 bytes

// Zero-initialised: every slot free.
struct OpenFile {
    bool used;
    int fd;
    bool writing;
    const host::Drive* drive;  // that opened it
    bool failed;       // a read or a write of the buffer failed
    bool at_end;       // read up to the size the file had when opened, by a short read
    size_t start, end; // reading: the buffered bytes; writing: end bytes held
    off_t offset;      // reading: bytes read from the file so far
    char dos[DOS_NAME];  // the name it was opened by ("" when too long)
    struct stat st;      // of a file opened for reading, from fstat
    host::LineEnds ends; // writing: what its bytes showed
};
OpenFile files[MAX_FILES];
// Slots below this have been used: the searches by name stop there, so
// that a run touches only the pages of the slots it uses.
int slots_in_use;

void copy_name(char* to, const char* dos) {
    size_t n = strlen(dos);
    if (n >= DOS_NAME) n = 0;  // too long to remember: never matches
    memcpy(to, dos, n);
    to[n] = 0;
}

// A free slot, or -1.
int free_slot() {
    for (int h = 0; h < MAX_FILES; ++h) {
        if (!files[h].used) return h;
    }
    return -1;
}

void take_slot(int h, int fd, bool writing, const char* dos, const host::Drive* drive) {
    OpenFile& f = files[h];
    if (h >= slots_in_use) slots_in_use = h + 1;
    f.used = true;
    f.fd = fd;
    f.writing = writing;
    f.drive = drive;
    f.failed = false;
    f.at_end = false;
    f.start = f.end = 0;
    f.offset = 0;
    copy_name(f.dos, dos);
    host::line_ends_open(f.ends, f.dos);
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
    if (f.end < HOST_BUFFER && f.offset >= f.st.st_size) f.at_end = true;
    return true;
}

int32_t size_of(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size <= INT32_MAX ? static_cast<int32_t>(st.st_size) : -1;
}

}  // namespace

int file_open_read(const char* path) {
    host::Place at;
    const int h = free_slot();
    if (h < 0 || !host::place(path, &at)) return -1;
    const host::OpenedForReading r = at.drive->open_read(at, h);
    if (r.fd < 0) return -1;
    take_slot(h, r.fd, false, path, at.drive);
    files[h].st = r.st;
    return h;
}

// As DOS cuts a file: a folder or a read-only file is refused.
int file_open_write(const char* path) {
    host::Place at;
    host::Attributes old;
    const int h = free_slot();
    if (h < 0 || !host::place(path, &at) || !at.drive->attributes(at, &old) || old.directory || old.read_only) {
        return -1;
    }
    const int fd = at.drive->open_write(at, h, old);
    if (fd < 0) return -1;
    take_slot(h, fd, true, path, at.drive);
    return h;
}

int32_t file_read(int handle, void* buf, uint16_t n) {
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
    OpenFile* f = find_file(handle);
    if (f == nullptr || !f->writing || f->failed) return -1;
    if (f->end + n > HOST_BUFFER && !flush(*f, handle)) return -1;
    memcpy(buffers[handle] + f->end, buf, n);
    f->end += n;
    host::line_ends_write(f->ends, static_cast<const char*>(buf), n);
    return n;
}

bool file_close(int handle) {
    OpenFile* f = find_file(handle);
    if (f == nullptr) return false;
    const bool ok = f->writing ? f->drive->close_write(handle, f->fd, flush(*f, handle)) : ::close(f->fd) == 0;
    if (f->writing && ok) host::line_ends_closed(f->ends, f->dos);
    f->used = false;
    return ok;
}

// fstat of the descriptor now, which also sets where the reads stop
// asking: the file may have grown since it was opened. Back at its start,
// the reads begin again there (a file of an image is a host copy of it).
int32_t file_size(int handle) {
    OpenFile* f = find_file(handle);
    if (f == nullptr || f->writing || ::fstat(f->fd, &f->st) != 0) return -1;
    if (f->offset != 0) {
        if (::lseek(f->fd, 0, SEEK_SET) != 0) return -1;
        f->offset = 0;
        f->at_end = false;
    }
    f->start = f->end = 0;
    return size_of(f->st);
}

int32_t entry_size(const char* path) {
    host::Place at;
    return host::place(path, &at) ? at.drive->entry_size(at) : -1;
}

// The room is the drive's business; one that cannot be told is left to the
// writes.
bool room_for(const char* path, int32_t size) {
    host::Place at;
    return !host::place(path, &at) || at.drive->room(at, size);
}

// One text is one name; two are placed, and the drive that holds both
// tells whether they name one file. Names on two drives are two files
// (two letters on one image are one drive, the image drive).
bool names_one_file(const char* a, const char* b) {
    if (strcmp(a, b) == 0) return true;
    host::Place at_a, at_b;
    if (!host::place(a, &at_a) || !host::place(b, &at_b) || at_a.drive != at_b.drive) return false;
    return at_a.drive->one_file(at_a, at_b);
}

}  // namespace zelka
