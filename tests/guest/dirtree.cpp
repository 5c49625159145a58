#include "dirtree.h"

#include <stdint.h>

#include "capture.h"
#include "clib.h"
#include "dosapi.h"
#include "platform.h"

using namespace zelka;

using capture::fail;

namespace {

const uint16_t ATTR_ALL = 0x16;  // hidden, system and directories as well
const uint16_t ATTR_DIRECTORY = 0x10;

// The disk transfer area of a directory search (int 21h AH=4Eh/4Fh).
struct FindData {
    uint8_t reserved[21];
    uint8_t attributes;
    uint16_t time, date;
    uint32_t size;
    char name[13];
} __attribute__((packed));

// An int 21h call on the path at DS:DX, AX=`ax` and CX=`cx`: whether it
// succeeded (carry clear).
bool path_call(uint16_t ax, const char* path, uint16_t cx = 0) {
    bool cf;
    __asm__ volatile("int $0x21" : "+a"(ax), "=@ccc"(cf) : "c"(cx), "d"(path) : "memory");
    return !cf;
}

// int 21h AH=1Ah: the disk transfer area the searches fill in.
void set_transfer_area(FindData* area) {
    uint16_t ax;
    __asm__ volatile("int $0x21" : "=a"(ax) : "a"(0x1A00), "d"(area) : "memory");
}

// int 21h AH=4Eh: the first entry matching DS:DX with attributes CX.
bool find_first(const char* pattern, FindData* area) {
    set_transfer_area(area);
    return path_call(0x4E00, pattern, ATTR_ALL);
}

// int 21h AH=4Fh: the next entry of the search in the transfer area.
bool find_next(FindData* area) {
    set_transfer_area(area);
    uint16_t ax;
    bool cf;
    __asm__ volatile("int $0x21" : "=a"(ax), "=@ccc"(cf) : "a"(0x4F00) : "memory");
    return !cf;
}

// int 21h AX=4301h: set the attributes of a file to CX.
bool set_attributes(const char* path, uint16_t attributes) {
    return path_call(0x4301, path, attributes);
}

// int 21h AH=41h: delete a file.
bool delete_file(const char* path) {
    return path_call(0x4100, path);
}

// int 21h AH=39h: make a directory.
bool make_directory(const char* path) {
    return path_call(0x3900, path);
}

// int 21h AH=3Ah: remove an empty directory.
bool remove_directory(const char* path) {
    return path_call(0x3A00, path);
}

// int 21h AH=3Bh: change the current directory.
bool change_directory(const char* path) {
    return path_call(0x3B00, path);
}

bool same_name(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
        if (x == 0) return true;
    }
}

bool listed(const char* name, char** names, int count) {
    if (same_name(name, ".") || same_name(name, "..")) return true;
    for (int i = 0; i < count; ++i) {
        if (same_name(name, names[i])) return true;
    }
    return false;
}

void clean_dir(const char* dir, char** keep, int keep_count) {
    char pattern[PATH_SIZE];
    join_path(pattern, dir, "*.*");
    FindData found;
    // Deleting while searching can skip entries: search again until none is left.
    for (bool again = true; again;) {
        again = false;
        for (bool ok = find_first(pattern, &found); ok; ok = find_next(&found)) {
            if (listed(found.name, keep, keep_count) || (found.attributes & 0x08) != 0) continue;
            char path[PATH_SIZE];
            join_path(path, dir, found.name);
            if (found.attributes & ATTR_DIRECTORY) {
                clean_dir(path, nullptr, 0);
                if (!remove_directory(path)) fail("cannot remove", path);
            } else {
                set_attributes(path, 0);
                if (!delete_file(path)) fail("cannot delete", path);
            }
            again = true;
            break;
        }
    }
}

char buffer[4096];

void copy_file(const char* from, const char* to) {
    int in = file_open_read(from);
    if (in < 0) fail("cannot read", from);
    int out = file_open_write(to);
    if (out < 0) fail("cannot write", to);
    for (;;) {
        int32_t n = file_read(in, buffer, sizeof buffer);
        if (n < 0) fail("cannot read", from);
        if (n == 0) break;
        if (file_write(out, buffer, static_cast<uint16_t>(n)) != n) fail("cannot write", to);
    }
    file_close(in);
    if (!file_close(out)) fail("cannot write", to);
}

void copy_dir(const char* from, const char* to, char** skip, int skip_count) {
    make_directory(to);  // may exist already
    char pattern[PATH_SIZE];
    join_path(pattern, from, "*.*");
    FindData found;
    for (bool ok = find_first(pattern, &found); ok; ok = find_next(&found)) {
        if (listed(found.name, skip, skip_count) || (found.attributes & 0x08) != 0) continue;
        char source[PATH_SIZE], target[PATH_SIZE];
        join_path(source, from, found.name);
        join_path(target, to, found.name);
        if (found.attributes & ATTR_DIRECTORY) {
            copy_dir(source, target, nullptr, 0);  // its search has its own transfer area
        } else {
            copy_file(source, target);
        }
    }
}

}  // namespace

void join_path(char* out, const char* dir, const char* name) {
    size_t n = strlen(dir);
    size_t m = strlen(name);
    if (n + m + 2 > PATH_SIZE) fail("path too long:", dir);
    memcpy(out, dir, n);
    if (n == 0 || dir[n - 1] != '\\') out[n++] = '\\';
    memcpy(out + n, name, m + 1);
}

void clean_tree(const char* dir, char** keep, int keep_count) {
    // A current directory inside the tree could not be removed.
    if (dir[0] != 0 && dir[1] == ':') {
        char root[4] = {dir[0], ':', '\\', 0};
        change_directory(root);
    }
    clean_dir(dir, keep, keep_count);
}

void copy_tree(const char* from, const char* to, char** skip, int skip_count) {
    copy_dir(from, to, skip, skip_count);
}
