// Files of the simulated PC, on plain descriptors with a large buffer per
// handle, so that the program's 1 KiB reads and writes do not each become a
// system call. The size of an open file is its descriptor's (fstat); two
// names are one file when their stat shows one device and inode.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "images.h"
#include "line_ends.h"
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
    bool on_image;     // a file of a drive kept in a disk image: see image_files
    bool failed;       // a read or a write of the buffer failed
    bool at_end;       // read up to the size the file had when opened, by a short read
    size_t start, end; // reading: the buffered bytes; writing: end bytes held
    off_t offset;      // reading: bytes read from the file so far
    char dos[DOS_NAME];  // the name it was opened by ("" when too long)
    Identity id;         // of a file opened for reading, from fstat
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


// stat of a host path just mapped; exists is false when there is nothing
// there. The mapping's own look-up answers it where it made one.
Identity stat_identity(const char* hostpath, const host::Found& found) {
    const Identity none = {false, 0, 0, 0, 0};
    if (found.known) return found.exists ? identity_of(found.st) : none;
    struct stat st;
    return ::stat(hostpath, &st) == 0 ? identity_of(st) : none;
}

int add_file(int fd, bool writing, const char* dos, const Identity& id) {
    for (int h = 0; h < MAX_FILES; ++h) {
        if (!files[h].used) {
            OpenFile& f = files[h];
            if (h >= slots_in_use) slots_in_use = h + 1;
            f.used = true;
            f.fd = fd;
            f.writing = writing;
            f.on_image = false;
            f.failed = false;
            f.at_end = false;
            f.start = f.end = 0;
            f.offset = 0;
            copy_name(f.dos, dos);
            f.id = id;
            host::line_ends_open(f.ends, f.dos);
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

// ---- Files of a drive kept in a disk image ------------------------------
// The image is changed only by mtools, and only with complete files: a
// file opened for reading is first copied out of the image whole, a file
// written goes to a temporary host file, copied into the image by one mcopy
// at its close. A run stopped before that close leaves the image as it was.

struct ImageFile {
    const host::DriveImage* image;
    char inner[host::HOST_PATH];  // "::/ZELKA/DOS.BAT"
    char temp[host::HOST_PATH];   // writing: the new file, complete at the close
    bool hidden, system;          // writing: the attributes the old file had
};
ImageFile image_files[MAX_FILES];

// DOS opens a device by these names in any folder, with any extension: no
// file of the image is ever read or written under them.
bool device_name(const char* inner) {
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4",
                                          "LPT1", "LPT2", "LPT3", "CLOCK$"};
    const char* name = strrchr(inner, '/');
    name = name != nullptr ? name + 1 : inner;
    size_t n = 0;
    while (name[n] != 0 && name[n] != '.') ++n;
    for (const char* d : devices) {
        if (strlen(d) == n && ::strncasecmp(name, d, n) == 0) return true;
    }
    return false;
}

// A new temporary host file, its name in temp; -1 when none can be made.
int make_temp(char* temp) {
    const char* dir = ::getenv("TMPDIR");
    if (dir == nullptr || *dir == 0) dir = "/tmp";
    int n = snprintf(temp, host::HOST_PATH, "%s/zelka-XXXXXX", dir);
    if (n < 0 || static_cast<size_t>(n) >= host::HOST_PATH) return -1;
    return ::mkstemp(temp);
}

void set_image_file(int handle, const host::DriveImage* image, const char* inner) {
    files[handle].on_image = true;
    ImageFile& f = image_files[handle];
    f.image = image;
    memcpy(f.inner, inner, strlen(inner) + 1);
    f.temp[0] = 0;
    f.hidden = f.system = false;
}

int image_open_read(const char* path, const host::DriveImage* image, const char* inner) {
    host::ImageEntry entry;
    if (device_name(inner) || !host::image_lookup(*image, inner, &entry, nullptr) || !entry.exists || entry.directory) {
        return -1;
    }
    char temp[host::HOST_PATH];
    int fd = make_temp(temp);
    if (fd < 0) return -1;
    ::close(fd);
    // mcopy may put a new file in the name's place: opened after it.
    fd = host::image_extract(*image, inner, temp) ? ::open(temp, O_RDONLY | O_NOCTTY) : -1;
    ::unlink(temp);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int h = add_file(fd, false, path, identity_of(st));
    if (h >= 0) set_image_file(h, image, inner);
    return h;
}

// The checks a DOS cut makes, on the entry in the image: a folder or a
// read-only file is refused; a hidden or system file stays so.
int image_open_write(const char* path, const host::DriveImage* image, const char* inner) {
    host::ImageEntry entry;
    if (device_name(inner) || !host::image_lookup(*image, inner, &entry, nullptr) || entry.directory) return -1;
    bool read_only = false, hidden = false, system = false;
    if (entry.exists && (!host::image_attributes(*image, inner, &read_only, &hidden, &system) || read_only)) {
        return -1;
    }
    char temp[host::HOST_PATH];
    int fd = make_temp(temp);
    if (fd < 0) return -1;
    int h = add_file(fd, true, path, Identity{false, 0, 0, 0, 0});
    if (h < 0) {
        ::unlink(temp);
        return -1;
    }
    set_image_file(h, image, inner);
    ImageFile& f = image_files[h];
    memcpy(f.temp, temp, strlen(temp) + 1);
    f.hidden = hidden;
    f.system = system;
    return h;
}

// The new file, complete, into the image.
bool image_close_write(int handle, bool ok) {
    ImageFile& f = image_files[handle];
    ok = ok && host::image_store(*f.image, f.temp, f.inner, f.hidden, f.system);
    ::unlink(f.temp);
    return ok;
}

}  // namespace

// No O_CLOEXEC: the only programs the run starts are the mtools commands of
// a disk image, to which an inherited descriptor does no harm, and musl
// would spend a call on it. Opened before it is looked at, as DOS opens a
// device and then asks what it is: without waiting (a FIFO would wait for a
// writer), and kept only when it is a regular file (a device never ends).
int file_open_read(const char* path) {
    char hostpath[host::HOST_PATH];
    if (host::any_images()) {
        const host::DriveImage* image;
        switch (host::map_image_path(path, &image, hostpath)) {
            case host::IMAGE_PATH_OK: return image_open_read(path, image, hostpath);
            case host::IMAGE_PATH_BAD: return -1;
            case host::NOT_ON_IMAGE: break;
        }
    }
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
    if (host::any_images()) {
        const host::DriveImage* image;
        const host::ImagePath p = host::map_image_path(path, &image, hostpath);
        if (p != host::NOT_ON_IMAGE) {
            return p == host::IMAGE_PATH_OK ? image_open_write(path, image, hostpath) : -1;
        }
    }
    host::Found found;
    if (!host::map_dos_path(path, hostpath, &found)) return -1;
    // A name the mapping found missing is created at once; so is one whose
    // exclusive creation succeeds. Only a name already there (or a link,
    // which O_EXCL never follows) is looked at.
    int fd = -1;
    if (!found.known || !found.exists) {
        fd = ::open(hostpath, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) return -1;
    }
    bool created = fd >= 0;
    if (!created) {
        const Identity id = stat_identity(hostpath, found);
        if (id.exists) {
            if (S_ISDIR(id.mode)) return -1;
            // No write permission stands for DOS's read-only attribute, even for root.
            if (S_ISREG(id.mode) && (id.mode & 0222) == 0) return -1;
        }
        fd = ::open(hostpath, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
        if (fd < 0) return -1;
        created = !id.exists;
    }
    if (created) host::note_created(hostpath);
    host::note_written(hostpath);
    return add_file(fd, true, path, Identity{false, 0, 0, 0, 0});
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
    bool ok = !f->writing || flush(*f, handle);
    if (::close(f->fd) != 0) ok = false;
    if (f->writing && f->on_image) ok = image_close_write(handle, ok);
    if (f->writing && ok) host::line_ends_closed(f->ends, f->dos);
    f->used = false;
    return ok;
}

// fstat of the descriptor now, which also sets where the reads stop
// asking: the file may have grown since it was opened. Back at its start,
// the reads begin again there (a file of an image is a host copy of it).
int32_t file_size(int handle) {
    OpenFile* f = find_file(handle);
    struct stat st;
    if (f == nullptr || f->writing || ::fstat(f->fd, &st) != 0) return -1;
    f->id = identity_of(st);
    if (f->offset != 0) {
        if (::lseek(f->fd, 0, SEEK_SET) != 0) return -1;
        f->offset = 0;
        f->at_end = false;
    }
    f->start = f->end = 0;
    return size_of(f->id);
}

int32_t entry_size(const char* path) {
    char hostpath[host::HOST_PATH];
    if (host::any_images()) {
        const host::DriveImage* image;
        const host::ImagePath p = host::map_image_path(path, &image, hostpath);
        if (p == host::IMAGE_PATH_BAD) return -1;
        host::ImageEntry entry;
        if (p == host::IMAGE_PATH_OK) {
            return host::image_lookup(*image, hostpath, &entry, nullptr) && entry.exists && !entry.directory ? entry.size : -1;
        }
    }
    host::Found found;
    if (!host::map_dos_path(path, hostpath, &found)) return -1;
    return size_of(stat_identity(hostpath, found));
}

namespace {

// One image's one file: names equal but for case are one name, as on FAT.
bool same_image_file(const host::DriveImage* a, const char* inner_a, const host::DriveImage* b, const char* inner_b) {
    return a->dev == b->dev && a->ino == b->ino && a->offset == b->offset && ::strcasecmp(inner_a, inner_b) == 0;
}

}  // namespace

// One name, or two whose stat (every symbolic link followed) shows one
// device and inode; on images, one image's one path. A name of an image
// and one of a folder are two files.
bool names_one_file(const char* a, const char* b) {
    if (strcmp(a, b) == 0) return true;
    char host_a[host::HOST_PATH], host_b[host::HOST_PATH];
    if (host::any_images()) {
        const host::DriveImage *image_a, *image_b;
        const host::ImagePath pa = host::map_image_path(a, &image_a, host_a);
        const host::ImagePath pb = host::map_image_path(b, &image_b, host_b);
        if (pa == host::IMAGE_PATH_BAD || pb == host::IMAGE_PATH_BAD) return false;
        if (pa == host::IMAGE_PATH_OK || pb == host::IMAGE_PATH_OK) {
            return pa == pb && same_image_file(image_a, host_a, image_b, host_b);
        }
    }
    if (!host::map_dos_path(a, host_a) || !host::map_dos_path(b, host_b)) return false;
    if (strcmp(host_a, host_b) == 0) return true;
    struct stat st_a, st_b;
    return ::stat(host_a, &st_a) == 0 && ::stat(host_b, &st_b) == 0 && st_a.st_dev == st_b.st_dev &&
           st_a.st_ino == st_b.st_ino;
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
