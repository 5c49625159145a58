// Drives and files of the DOS backend.
#include "clib.h"
#include "dosapi.h"
#include "platform.h"

namespace zelka {

namespace {

const uint16_t DIRECTORY_BUFFER = 64;
const uint16_t CANONICAL_BUFFER = 128;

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

// A device opens like a file but reads without end (NUL, PRN) or from the
// keyboard (CON): only the handle's device word tells them apart.
int file_open_read(const char* path) {
    dos::Result r = dos::open(path, dos::OPEN_READ);
    if (r.failed) return -1;
    dos::Result info = dos::device_info(r.ax);
    if (info.failed || (info.ax & dos::DEVICE_IS_CHAR) != 0) {
        dos::close(r.ax);
        return -1;
    }
    return r.ax;
}

// Creating (AH=3Ch) cuts an existing file on every DOS; a write of zero
// bytes does not (DOSBox's FAT images keep the old tail). The file's own
// attributes are passed back so that it keeps them. Read-only is checked
// here: some DOSes would open such a file for writing all the same.
int file_open_write(const char* path) {
    dos::Result attributes = dos::attributes(path);
    uint16_t keep = 0;
    if (attributes.failed) {
        if (attributes.ax != dos::ERROR_FILE_NOT_FOUND) return -1;
    } else {
        if ((attributes.ax & (dos::ATTR_READ_ONLY | dos::ATTR_DIRECTORY | dos::ATTR_VOLUME)) != 0) return -1;
        keep = attributes.ax & dos::ATTR_KEPT;
    }
    dos::Result created = dos::create(path, keep);
    return created.failed ? -1 : created.ax;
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

// Its end, then back to its start: the handle tells the size without a
// search of the directories.
int32_t file_size(int handle) {
    const uint16_t h = static_cast<uint16_t>(handle);
    uint16_t high, start;
    const dos::Result end = dos::seek(h, dos::SEEK_END, &high);
    if (end.failed || dos::seek(h, dos::SEEK_START, &start).failed) return -1;
    const uint32_t size = static_cast<uint32_t>(high) << 16 | end.ax;
    return size <= 0x7FFFFFFFu ? static_cast<int32_t>(size) : -1;
}

// The size as the file's directory entry says it, read by one search in
// the start-up transfer area (the command tail there was copied before
// main). A device (NUL), a directory or a name with wildcards has none.
int32_t entry_size(const char* path) {
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '?' || *p == '*') return -1;
    }
    if (dos::find_first(path, dos::ATTR_HIDDEN_SYSTEM).failed) return -1;
    uint8_t attributes = dos::psp_byte(dos::DTA_ATTRIBUTE);
    if ((attributes & (dos::ATTR_DIRECTORY | dos::ATTR_VOLUME | dos::ATTR_DEVICE)) != 0) return -1;
    const uint32_t size = dos::psp_dword(dos::DTA_SIZE);
    return size <= 0x7FFFFFFFu ? static_cast<int32_t>(size) : -1;
}

namespace {

// True when the two texts are equal up to their terminators.
bool same_text(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}

// The first byte of the last part of a path, 1 to 26 for a letter of
// either case, else 0. CS = DS = ES and every path lies below 64 KiB: a
// string instruction and 16-bit registers do it in a few bytes (the upper
// halves of ESI and EBX are left as they were).
uint8_t initial(const char* path) {
    uint32_t at = reinterpret_cast<uintptr_t>(path);
    __asm__(
        "push %%si\n\t"
        "push %%bx\n\t"
        "mov %%ax, %%si\n"
        "0:\n\t"
        "mov %%si, %%bx\n"  // the part begins after each separator
        "1:\n\t"
        "lodsb\n\t"
        "cmp $0x5c, %%al\n\t"  // backslash
        "je 0b\n\t"
        "cmp $0x2f, %%al\n\t"  // slash
        "je 0b\n\t"
        "cmp $0x3a, %%al\n\t"  // colon
        "je 0b\n\t"
        "test %%al, %%al\n\t"
        "jnz 1b\n\t"
        "mov (%%bx), %%al\n\t"
        "or $0x20, %%al\n\t"  // lower case
        "sub $0x60, %%al\n\t"
        "cmp $27, %%al\n\t"
        "jb 2f\n\t"
        "mov $0, %%al\n"
        "2:\n\t"
        "pop %%bx\n\t"
        "pop %%si"
        : "+a"(at)
        :
        : "cc", "memory");
    return static_cast<uint8_t>(at);
}

}  // namespace

// One file when their canonical names (each a walk of the directories) are
// one text: FAT has no links. Last parts that begin with two different
// letters are two directory entries without asking (DOS cuts a long name at
// its end, never at its start).
bool names_one_file(const char* a, const char* b) {
    // Static, not on the stack (size_rules.h).
    static char name_a[CANONICAL_BUFFER];
    static char name_b[CANONICAL_BUFFER];
    if (const uint8_t first = initial(a)) {
        const uint8_t other = initial(b);
        if (other != 0 && other != first) return false;
    }
    if (dos::canonical_name(a, name_a).failed) return false;
    // One text, or an equal one: its canonical name is asked once, but
    // asked, which shows whether the DOS can tell at all.
    if (same_text(a, b)) return true;
    return !dos::canonical_name(b, name_b).failed && same_text(name_a, name_b);
}

}  // namespace zelka
