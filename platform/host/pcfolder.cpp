#include "pcfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "images.h"

namespace zelka {
namespace host {

namespace {

// Appends n bytes of text to the path of length len; false when it does not fit.
bool append(char* path, size_t& len, const char* text, size_t n) {
    if (len + n + 1 > HOST_PATH) return false;
    memcpy(path + len, text, n);
    len += n;
    path[len] = 0;
    return true;
}

// pc + "/" + letter into folder; false when it does not fit.
bool drive_path(const char* pc, char letter, char* folder) {
    size_t len = 0;
    const char sep_letter[2] = {'/', letter};
    return append(folder, len, pc, strlen(pc)) && append(folder, len, sep_letter, 2);
}

bool is_folder(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The drive a DOS path names with its letter and colon (0 for A:), -1 for a
// path without one; rest is what follows them.
int drive_named(const char* dospath, const char** rest) {
    *rest = dospath;
    if (!is_letter(dospath[0]) || dospath[1] != ':') return -1;
    *rest = dospath + 2;
    return dospath[0] >= 'a' ? dospath[0] - 'a' : dospath[0] - 'A';
}

Position find_position() {
    Position pos;
    pos.drive = 2;  // C:\ unless the working directory lies on a drive
    pos.dir[0] = 0;
    // realpath writes up to PATH_MAX bytes.
    char here[PATH_MAX], cwd[PATH_MAX], pc[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr || ::realpath(here, cwd) == nullptr ||
        ::realpath(pc_folder(), pc) == nullptr) {
        return pos;
    }
    for (int drive = 0; drive < 26; ++drive) {
        char folder[HOST_PATH], root[PATH_MAX];
        if (!drive_folder(drive, folder) || ::realpath(folder, root) == nullptr) continue;
        size_t n = strlen(root);
        if (strncmp(cwd, root, n) != 0 || (cwd[n] != 0 && cwd[n] != '/')) continue;
        pos.drive = drive;
        size_t out = 0;
        for (const char* p = cwd[n] == 0 ? cwd + n : cwd + n + 1; *p != 0; ++p) {
            char c = *p == '/' ? '\\' : *p;
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            pos.dir[out++] = c;
        }
        pos.dir[out] = 0;
        return pos;
    }
    return pos;
}

struct Part {
    const char* text;
    size_t len;
};

const size_t MAX_PARTS = HOST_PATH / 2;  // each part takes at least "/x"

// Adds the parts of text, split at \ and /, to the path taken so far: empty
// ones and "." are left out, ".." takes the last one back. False for a ".."
// above the root, or for more parts than any host path holds.
bool add_parts(const char* text, Part* parts, size_t& count) {
    const char* p = text;
    while (true) {
        const char* start = p;
        while (*p != 0 && *p != '\\' && *p != '/') ++p;
        size_t n = static_cast<size_t>(p - start);
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            if (count == 0) return false;  // never outside the drive folder
            --count;
        } else if (n > 0 && !(n == 1 && start[0] == '.')) {
            if (count == MAX_PARTS) return false;
            parts[count++] = Part{start, n};
        }
        if (*p == 0) return true;
        ++p;
    }
}

// The entries of the folder read last, for the names a run looks up there
// that are missing as written (a new AUTOEXEC.BAT, then CONFIG.SYS): read
// once per run with getdents64 into one static buffer, no DIR stream and
// its allocation. A folder whose names do not fit is read on every miss. A
// memo of the folder, kept true by note_created for the files the run
// creates there (it removes and renames none).
const size_t LISTING_BYTES = 16 * 1024;
// In the order a run touches it, from a page's start: a small folder's
// names share the first page with the folder, getdents64 writes one more.
struct alignas(4096) Listing {
    size_t used;
    bool valid;
    char folder[HOST_PATH];
    char names[LISTING_BYTES];    // each name with its terminator, one after another
    alignas(8) char dents[4096];  // getdents64's records, here and not on the stack
};
Listing listing;

struct linux_dirent64_head {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Reads the folder's names into the listing; false when it cannot be read
// or its names do not fit (the listing is then invalid).
bool read_listing(const char* folder) {
    listing.valid = false;
    listing.used = 0;
    int fd = ::open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    char* const buf = listing.dents;
    bool fits = true;
    long n;
    while (fits && (n = ::syscall(SYS_getdents64, fd, buf, sizeof listing.dents)) > 0) {
        for (long at = 0; at < n;) {
            const linux_dirent64_head* e = reinterpret_cast<const linux_dirent64_head*>(buf + at);
            size_t len = strlen(e->name) + 1;
            if (listing.used + len > LISTING_BYTES) {
                fits = false;
                break;
            }
            memcpy(listing.names + listing.used, e->name, len);
            listing.used += len;
            at += e->reclen;
        }
    }
    ::close(fd);
    if (!fits || n < 0 || strlen(folder) + 1 > HOST_PATH) return false;
    memcpy(listing.folder, folder, strlen(folder) + 1);
    listing.valid = true;
    return true;
}

// The entry named `name` without regard to case, the exact name first,
// among the names of a DIR stream; "" when there is none.
void find_in_stream(const char* folder, const char* name, size_t len, char* found) {
    found[0] = 0;
    DIR* dir = ::opendir(folder);
    if (dir == nullptr) return;
    while (dirent* e = ::readdir(dir)) {
        if (strcmp(name, e->d_name) == 0) {
            found[0] = 0;
            break;
        }
        if (found[0] == 0 && ::strcasecmp(name, e->d_name) == 0) memcpy(found, e->d_name, len + 1);
    }
    ::closedir(dir);
}

// The same, among the listing's names.
void find_in_listing(const char* name, size_t len, char* found) {
    found[0] = 0;
    for (size_t at = 0; at < listing.used; at += strlen(listing.names + at) + 1) {
        const char* e = listing.names + at;
        if (strcmp(name, e) == 0) {
            found[0] = 0;
            return;
        }
        if (found[0] == 0 && ::strcasecmp(name, e) == 0) memcpy(found, e, len + 1);
    }
}

// Tells the caller what the mapping's lstat of the whole path found, unless
// its last part is a symbolic link (stat follows it, lstat does not).
void note_looked(Found* found, bool exists, const struct stat& st) {
    if (found == nullptr || (exists && S_ISLNK(st.st_mode))) return;
    found->known = true;
    found->exists = exists;
    found->st = st;
}

// Appends "/" and the entry of the folder in path that is named `part`
// without regard to case, the exact name first; the name as written when
// there is none. An exact name costs one lstat; only a miss reads the folder.
// The lstat of the last part goes to looked.
bool append_entry(char* path, size_t& len, const Part& part, bool last, Found* looked) {
    const size_t folder_len = len;
    if (!append(path, len, "/", 1) || !append(path, len, part.text, part.len)) return false;
    struct stat st;
    const bool exists = ::lstat(path, &st) == 0;
    if (last && (exists || part.len > NAME_MAX)) note_looked(looked, exists, st);
    if (exists || part.len > NAME_MAX) return true;
    path[folder_len] = 0;
    const char* name = path + folder_len + 1;
    char found[NAME_MAX + 1];
    if ((listing.valid && strcmp(listing.folder, path) == 0) || read_listing(path)) {
        find_in_listing(name, part.len, found);
    } else {
        find_in_stream(path, name, part.len, found);
    }
    path[folder_len] = '/';
    // Names equal but for case have the same length.
    if (found[0] != 0) {
        memcpy(path + folder_len + 1, found, part.len);
    } else if (last) {
        note_looked(looked, false, st);
    }
    return true;
}

// The last paths mapped, by the DOS path's text: a copy maps its source and
// destination several times (open, same-file test, room, size). A memo for
// the run, not a record of the calls' order: nothing the program does changes
// what a name maps to (it creates files only under the names mapped), so an
// answer found here is the one a new mapping would give. What the mapping's
// look-up found there holds until the run opens that file for writing
// (note_written): the run changes no other file.
const int CACHED_PATHS = 4;
const size_t CACHED_DOS_PATH = 256;
struct Mapping {
    char dos[CACHED_DOS_PATH];
    char host[HOST_PATH];
    Found looked;
};
Mapping cache[CACHED_PATHS];
int cached = 0, next_slot = 0;

bool mapped_before(const char* dospath, char* hostpath, Found* found) {
    for (int i = 0; i < cached; ++i) {
        if (strcmp(cache[i].dos, dospath) == 0) {
            memcpy(hostpath, cache[i].host, strlen(cache[i].host) + 1);
            if (found != nullptr) *found = cache[i].looked;
            return true;
        }
    }
    return false;
}

void remember(const char* dospath, const char* hostpath, const Found& looked) {
    size_t n = strlen(dospath);
    if (n >= CACHED_DOS_PATH) return;
    Mapping& m = cache[next_slot];
    memcpy(m.dos, dospath, n + 1);
    memcpy(m.host, hostpath, strlen(hostpath) + 1);
    m.looked = looked;
    next_slot = (next_slot + 1) % CACHED_PATHS;
    if (cached < CACHED_PATHS) ++cached;
}

}  // namespace

const char* pc_folder() {
    static char folder[HOST_PATH];
    static bool known = false;
    if (!known) {
        known = true;
        const char* pc = ::getenv("ZELKA_PC");
        const char* home = ::getenv("HOME");
        int n = pc != nullptr && *pc != 0 ? snprintf(folder, sizeof folder, "%s", pc)
                                          : snprintf(folder, sizeof folder, "%s/.zelka-pc", home != nullptr ? home : ".");
        if (n < 0 || static_cast<size_t>(n) >= sizeof folder) folder[0] = 0;
    }
    return folder;
}

bool drive_folder(int drive, char* folder) {
    if (drive < 0 || drive >= 26 || is_image_drive(drive)) return false;
    // Per drive: 0 not looked up yet, 1 none, else the letter of its folder.
    static char letter_of[26];
    const char* pc = pc_folder();
    if (letter_of[drive] == 0) {
        letter_of[drive] = 1;
        const char letters[2] = {static_cast<char>('A' + drive), static_cast<char>('a' + drive)};
        for (char letter : letters) {
            if (drive_path(pc, letter, folder) && is_folder(folder)) {
                letter_of[drive] = letter;
                break;
            }
        }
    }
    return letter_of[drive] != 1 && drive_path(pc, letter_of[drive], folder);
}

const Position& current_position() {
    static Position pos;
    static bool known = false;
    if (!known) {
        pos = find_position();
        known = true;
    }
    return pos;
}

bool map_dos_path(const char* dospath, char* hostpath, Found* found) {
    if (found != nullptr) found->known = false;
    if (mapped_before(dospath, hostpath, found)) return true;
    Found looked;
    looked.known = false;
    const char* rest;
    int drive = drive_named(dospath, &rest);
    const bool relative = rest[0] != '\\' && rest[0] != '/';
    const Position* pos = nullptr;
    if (drive < 0 || relative) {
        pos = &current_position();
        if (drive < 0) drive = pos->drive;
    }
    if (!drive_folder(drive, hostpath)) return false;

    static Part parts[MAX_PARTS];
    size_t count = 0;
    if (relative && drive == pos->drive && !add_parts(pos->dir, parts, count)) return false;
    if (!add_parts(rest, parts, count)) return false;
    size_t len = strlen(hostpath);
    // Every name there as written: one lstat of the whole path stands for
    // one per name.
    if (count >= 2) {
        const size_t drive_len = len;
        for (size_t i = 0; i < count; ++i) {
            if (!append(hostpath, len, "/", 1) || !append(hostpath, len, parts[i].text, parts[i].len)) return false;
        }
        struct stat st;
        if (::lstat(hostpath, &st) == 0) {
            note_looked(&looked, true, st);
            remember(dospath, hostpath, looked);
            if (found != nullptr) *found = looked;
            return true;
        }
        hostpath[drive_len] = 0;
        len = drive_len;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!append_entry(hostpath, len, parts[i], i + 1 == count, &looked)) return false;
    }
    remember(dospath, hostpath, looked);
    if (found != nullptr) *found = looked;
    return true;
}

void note_written(const char* hostpath) {
    for (int i = 0; i < cached; ++i) {
        if (strcmp(cache[i].host, hostpath) == 0) cache[i].looked.known = false;
    }
}

void note_created(const char* hostpath) {
    if (!listing.valid) return;
    const char* slash = strrchr(hostpath, '/');
    if (slash == nullptr) return;
    size_t folder_len = static_cast<size_t>(slash - hostpath);
    if (strlen(listing.folder) != folder_len || memcmp(listing.folder, hostpath, folder_len) != 0) return;
    size_t len = strlen(slash + 1) + 1;
    if (listing.used + len > LISTING_BYTES) {
        listing.valid = false;
        return;
    }
    memcpy(listing.names + listing.used, slash + 1, len);
    listing.used += len;
}

ImagePath map_image_path(const char* dospath, const DriveImage** image, char* inner) {
    if (!any_images()) return NOT_ON_IMAGE;
    const char* rest;
    int drive = drive_named(dospath, &rest);
    if (drive < 0) drive = current_position().drive;
    if (!is_image_drive(drive)) return NOT_ON_IMAGE;
    *image = drive_image(drive);
    if (*image == nullptr) return IMAGE_PATH_BAD;
    // The working directory is never inside an image: a relative path
    // starts at the image drive's root.
    static Part parts[MAX_PARTS];
    size_t count = 0;
    if (!add_parts(rest, parts, count)) return IMAGE_PATH_BAD;
    size_t len = 0;
    if (!append(inner, len, "::", 2)) return IMAGE_PATH_BAD;
    for (size_t i = 0; i < count; ++i) {
        // mtools would take these as wildcards; DOS opens no such name.
        for (size_t k = 0; k < parts[i].len; ++k) {
            if (parts[i].text[k] == '*' || parts[i].text[k] == '?') return IMAGE_PATH_BAD;
        }
        if (!append(inner, len, "/", 1) || !append(inner, len, parts[i].text, parts[i].len)) return IMAGE_PATH_BAD;
    }
    if (count == 0 && !append(inner, len, "/", 1)) return IMAGE_PATH_BAD;
    return IMAGE_PATH_OK;
}

}  // namespace host
}  // namespace zelka
