// Drives and files of the DOS backend.
#include "clib.h"
#include "dosapi.h"
#include "platform.h"

namespace zelka {

namespace {

const uint16_t DIRECTORY_BUFFER = 64;
const uint16_t CANONICAL_BUFFER = 128;

// True for an existing file that is neither a directory nor a volume label.
bool is_plain_file(dos::Result attributes) {
    return !attributes.failed && (attributes.ax & (dos::ATTR_DIRECTORY | dos::ATTR_VOLUME)) == 0;
}

}  // namespace

int current_drive() { return dos::current_drive(); }

bool current_directory(int drive, char* buf, uint16_t size) {
    if (drive < 0 || drive > 25) return false;
    char dir[DIRECTORY_BUFFER];
    if (dos::current_directory(static_cast<uint8_t>(drive + 1), dir).failed) return false;
    dir[DIRECTORY_BUFFER - 1] = 0;
    size_t n = strlen(dir) + 1;
    if (n > size) return false;
    memcpy(buf, dir, n);
    return true;
}

int file_open_read(const char* path) {
    dos::Result r = dos::open(path, dos::OPEN_READ);
    return r.failed ? -1 : r.ax;
}

int file_open_write(const char* path) {
    // Creating over an existing file would reset its attributes: open it and
    // cut it with a write of zero bytes instead. DOS refuses to open a
    // read-only file or a directory for writing (error 5).
    dos::Result r = dos::open(path, dos::OPEN_WRITE);
    if (r.failed) {
        if (r.ax != dos::ERROR_FILE_NOT_FOUND) return -1;
        dos::Result created = dos::create(path, 0);
        return created.failed ? -1 : created.ax;
    }
    if (dos::write(r.ax, "", 0).failed) {
        dos::close(r.ax);
        return -1;
    }
    return r.ax;
}

int32_t file_read(int handle, void* buf, uint16_t n) {
    dos::Result r = dos::read(static_cast<uint16_t>(handle), buf, n);
    return r.failed ? -1 : r.ax;
}

int32_t file_write(int handle, const void* buf, uint16_t n) {
    dos::Result r = dos::write(static_cast<uint16_t>(handle), buf, n);
    return r.failed ? -1 : r.ax;
}

bool file_close(int handle) {
    return handle >= 0 && !dos::close(static_cast<uint16_t>(handle)).failed;
}

int32_t file_size(const char* path) {
    dos::Result r = dos::open(path, dos::OPEN_READ);
    if (r.failed) return -1;
    uint32_t size = 0;
    uint16_t ax, dx;
    bool cf;
    // int 21h AX=4202h: move the file pointer to the end; DX:AX is the size.
    __asm__ volatile("int $0x21" : "=a"(ax), "=d"(dx), "=@ccc"(cf)
                     : "a"(0x4202), "b"(r.ax), "c"(0), "d"(0) : "memory");
    size = (static_cast<uint32_t>(dx) << 16) | ax;
    dos::close(r.ax);
    return cf || size > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(size);
}

bool same_file(const char* a, const char* b) {
    char name_a[CANONICAL_BUFFER];
    char name_b[CANONICAL_BUFFER];
    if (dos::canonical_name(a, name_a).failed || dos::canonical_name(b, name_b).failed) return false;
    name_a[CANONICAL_BUFFER - 1] = 0;
    name_b[CANONICAL_BUFFER - 1] = 0;
    size_t n = strlen(name_a);
    return n == strlen(name_b) && memcmp(name_a, name_b, n) == 0 &&
           is_plain_file(dos::attributes(a));
}

}  // namespace zelka
