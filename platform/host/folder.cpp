// The folder drive: DOS paths mapped onto a drive folder, and its files.
// The mapping's two memos (the paths mapped last, the folder listed last)
// are this file's own, kept true by its own open for writing: the only
// change a run makes to a folder.
#include "folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "drive.h"
#include "pathparts.h"

namespace zelka {
namespace host {

namespace {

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

// Maps a DOS path to a host path (HOST_PATH bytes) inside its drive folder.
// Components match the folder's entries without regard to case, the exact
// name first; a missing one keeps the name as written. Fails for a drive
// without a folder, a ".." above the root, or a host path too long for the
// buffer. found tells what its look-up found there.
bool map_dos_path(const char* dospath, int drive, const char* rest, char* hostpath, Found* found) {
    if (found != nullptr) found->known = false;
    if (mapped_before(dospath, hostpath, found)) return true;
    Found looked;
    looked.known = false;
    const bool relative = rest[0] != '\\' && rest[0] != '/';
    const Position* pos = nullptr;
    if (relative) pos = &current_position();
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

// What the mapping's look-up found at a file opened for writing no longer holds.
void note_written(const char* hostpath) {
    for (int i = 0; i < cached; ++i) {
        if (strcmp(cache[i].host, hostpath) == 0) cache[i].looked.known = false;
    }
}

// A folder is read once per run: its entries read before a file the run
// created there lack it.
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

// The stat of a placed path: what placing it found, where it looked.
bool stat_place(const Place& at, struct stat* st) {
    if (at.found.known) {
        if (at.found.exists) *st = at.found.st;
        return at.found.exists;
    }
    return ::stat(at.path, st) == 0;
}

int32_t size_of(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size <= INT32_MAX ? static_cast<int32_t>(st.st_size) : -1;
}

bool place(const char* dospath, int letter, const char* rest, Place* at) {
    return map_dos_path(dospath, letter, rest, at->path, &at->found);
}

// No O_CLOEXEC: the programs the run starts are mtools commands, to which
// an inherited descriptor does no harm, and qemu-storage-daemon, which
// closes every descriptor it inherits; musl would spend a call on it.
// Opened before it is looked at, as DOS opens a device and then asks what
// it is: without waiting (a FIFO would wait for a writer), and kept only
// when it is a regular file (a device never ends).
OpenedForReading open_read(const Place& at, int) {
    OpenedForReading r;
    // O_NOCTTY: a terminal opened here must not become the process's own.
    r.fd = ::open(at.path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (r.fd >= 0 && (::fstat(r.fd, &r.st) != 0 || !S_ISREG(r.st.st_mode))) {
        ::close(r.fd);
        r.fd = -1;
    }
    return r;
}

// No write permission stands for DOS's read-only attribute, even for root.
bool attributes(const Place& at, Attributes* a) {
    struct stat st;
    a->exists = stat_place(at, &st);
    a->directory = a->exists && S_ISDIR(st.st_mode);
    a->read_only = a->exists && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
    a->hidden = a->system = false;
    return true;
}

// A missing name is created exclusively, which tells whether the file is
// new (a dangling symbolic link creates its target through the cut).
int open_write(const Place& at, int, const Attributes& old) {
    int fd = -1;
    bool created = false;
    if (!old.exists) {
        fd = ::open(at.path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) return -1;
        created = fd >= 0;
    }
    if (fd < 0) {
        fd = ::open(at.path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
        if (fd < 0) return -1;
        created = !old.exists;
    }
    if (created) note_created(at.path);
    note_written(at.path);
    return fd;
}

bool close_write(int, int fd, bool ok) { return ::close(fd) == 0 && ok; }

int32_t entry_size(const Place& at) {
    struct stat st;
    return stat_place(at, &st) ? size_of(st) : -1;
}

bool room(const Place& at, int32_t size) {
    char hostpath[HOST_PATH];
    memcpy(hostpath, at.path, strlen(at.path) + 1);
    return room_in_folder(hostpath, at.found, size);
}

// One host path, or two whose stat (every symbolic link followed) shows
// one device and inode: a hard or symbolic link.
bool one_file(const Place& a, const Place& b) {
    if (strcmp(a.path, b.path) == 0) return true;
    struct stat st_a, st_b;
    return stat_place(a, &st_a) && stat_place(b, &st_b) && st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

const char* own_config(int) { return own_config_of_pc_folder(); }

}  // namespace

bool drive_folder(int drive, char* folder) {
    if (drive < 0 || drive >= 26) return false;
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

const Drive folder_drive = {place, open_read, attributes, open_write, close_write, entry_size, room, one_file,
                            own_config};

}  // namespace host
}  // namespace zelka
