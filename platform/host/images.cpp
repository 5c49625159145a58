#include "images.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef F_OFD_GETLK
#define F_OFD_GETLK 36
#define F_OFD_SETLK 37
#endif

namespace zelka {
namespace host {

namespace {

const int DRIVES = 26;
const int C_DRIVE = 2;
const size_t SECTOR = 512;

// Per drive: the name its image came from, or null for no image.
struct Named {
    bool known;
    const char* file;      // the image file, or null
    char variable[9];      // "ZELKA_C", "ZELKA_PC"
};
Named named[DRIVES];

const Named& naming(int drive) {
    Named& n = named[drive];
    if (n.known) return n;
    n.known = true;
    char name[8] = {'Z', 'E', 'L', 'K', 'A', '_', static_cast<char>('A' + drive), 0};
    const char* file = ::getenv(name);
    if (file != nullptr && *file != 0) {
        n.file = file;
        memcpy(n.variable, name, sizeof name);
        return n;
    }
    if (drive == C_DRIVE) {
        // A PC named by ZELKA_PC that is a file and no folder is C:'s image.
        const char* pc = ::getenv("ZELKA_PC");
        if (pc != nullptr && *pc != 0 && pc_kind() == PC_OTHER) {
            n.file = pc;
            memcpy(n.variable, "ZELKA_PC", 9);
        }
    }
    return n;
}

uint16_t word_at(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t dword_at(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
bool power_of_two(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

// The allocation unit of a FAT boot sector, 0 when the sector is none: only
// what tells a boot sector from an MBR is read here, the rest is mtools'.
uint32_t fat_cluster(const unsigned char* s) {
    const unsigned bps = word_at(s + 11), spc = s[13], fats = s[16];
    const bool jump = s[0] == 0xEB || s[0] == 0xE9;
    if (!jump || bps < 512 || bps > 4096 || !power_of_two(bps) || !power_of_two(spc)) return 0;
    if (word_at(s + 14) == 0 || fats == 0 || fats > 4) return 0;
    if (word_at(s + 19) == 0 && dword_at(s + 32) == 0) return 0;  // no sectors at all
    return static_cast<uint32_t>(bps) * spc;
}

bool fat_type(unsigned char type) {
    switch (type & 0xEF) {  // the hidden types (0x1x) as their visible ones
        case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E:
            return true;
        default:
            return false;
    }
}

bool read_sector(int fd, long long at, unsigned char* s) {
    ssize_t n;
    do {
        n = ::pread(fd, s, SECTOR, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(SECTOR);
}

// Where the FAT volume starts: at 0 in a floppy or superfloppy image; in a
// hard-disk image, the active FAT partition of the MBR, or else its first
// FAT partition (partitions are counted in 512-byte sectors).
bool find_volume(int fd, DriveImage& image) {
    unsigned char s[SECTOR];
    if (!read_sector(fd, 0, s)) return false;
    image.cluster = fat_cluster(s);
    if (image.cluster != 0) {
        image.offset = 0;
        return true;
    }
    if (s[510] != 0x55 || s[511] != 0xAA) return false;
    int chosen = -1;
    for (int i = 0; i < 4; ++i) {
        const unsigned char* e = s + 446 + 16 * i;
        if (!fat_type(e[4]) || dword_at(e + 8) == 0) continue;
        if (e[0] == 0x80) {
            chosen = i;
            break;
        }
        if (chosen < 0) chosen = i;
    }
    if (chosen < 0) return false;
    image.offset = static_cast<long long>(dword_at(s + 446 + 16 * chosen + 8)) * 512;
    if (!read_sector(fd, image.offset, s)) return false;
    image.cluster = fat_cluster(s);
    return image.cluster != 0;
}

struct Opened {
    bool known;
    ImageFault fault;
    int fd;  // kept open for the run: the lock lives as long as it (-1 for an exported image)
    DriveImage image;
    DiskFormat format;
    ExportFault export_fault;
};

// Some other program holds a lock that keeps a writer out of the file.
bool held_by_other(int fd) {
    struct flock lock;
    memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;  // whole file: QEMU locks single bytes from 100 on
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) {
        memset(&lock, 0, sizeof lock);  // a kernel without open file description locks
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &lock) != 0) return false;
    }
    return lock.l_type != F_UNLCK;
}
Opened opened[DRIVES];

Opened& open_image(int drive) {
    Opened& o = opened[drive];
    if (o.known) return o;
    o.known = true;
    o.fd = -1;
    const char* file = naming(drive).file;
    int n = snprintf(o.image.path, sizeof o.image.path, "%s", file);
    if (n < 0 || static_cast<size_t>(n) >= sizeof o.image.path) {
        o.fault = IMAGE_UNREADABLE;
        return o;
    }
    // mtools would take an "@@" in the name for the offset it is given after it.
    int fd = strstr(file, "@@") == nullptr ? ::open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        o.fault = IMAGE_UNREADABLE;
        return o;
    }
    o.image.dev = st.st_dev;
    o.image.ino = st.st_ino;
    o.format = disk_format(fd, st.st_size);
    const char* volume = file;
    if (o.format.driver != nullptr) {
        // Read through QEMU's block layer: mtools works on its raw export,
        // and the daemon holds the image locked as QEMU would.
        // Another letter on this file exported it already: its daemon's lock is this run's own.
        bool held = true;
        for (const Opened& earlier : opened) {
            if (&earlier != &o && earlier.known && earlier.fault == IMAGE_OK && earlier.image.dev == st.st_dev &&
                earlier.image.ino == st.st_ino) {
                held = false;
            }
        }
        held = held && held_by_other(fd);
        ::close(fd);
        o.export_fault = held ? EXPORT_IN_USE : export_image(file, st.st_dev, st.st_ino, o.format.driver, &volume);
        fd = o.export_fault == EXPORT_OK ? ::open(volume, O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1;
        if (fd < 0) {
            o.fault = o.export_fault == EXPORT_IN_USE ? IMAGE_IN_USE : IMAGE_NOT_EXPORTED;
            return o;
        }
    }
    if (!find_volume(fd, o.image)) {
        ::close(fd);
        o.fault = IMAGE_NO_FAT;
        return o;
    }
    snprintf(o.image.volume_arg, sizeof o.image.volume_arg, "%s@@%lld", volume, o.image.offset);
    if (o.format.driver != nullptr) {
        ::close(fd);  // the export is no file to lock
        fd = -1;
    }
    o.fd = fd;
    o.fault = IMAGE_OK;
    return o;
}

// mtools' standard output: its start and its end, enough for the header
// and the one entry of a look-up, and for the free room below a listing.
const size_t KEPT = 4096;
struct Output {
    char head[KEPT + 1];
    size_t head_len;
    char tail[KEPT + 1];
    size_t tail_len;
};

void keep(Output& out, const char* p, size_t n) {
    size_t h = n < KEPT - out.head_len ? n : KEPT - out.head_len;
    memcpy(out.head + out.head_len, p, h);
    out.head_len += h;
    out.head[out.head_len] = 0;
    if (n >= KEPT) {
        memcpy(out.tail, p + n - KEPT, KEPT);
        out.tail_len = KEPT;
    } else {
        size_t drop = out.tail_len + n > KEPT ? out.tail_len + n - KEPT : 0;
        memmove(out.tail, out.tail + drop, out.tail_len - drop);
        out.tail_len -= drop;
        memcpy(out.tail + out.tail_len, p, n);
        out.tail_len += n;
    }
    out.tail[out.tail_len] = 0;
}

// Runs one mtools command from an argument vector (no shell), in a session
// of its own: a Ctrl-C or a hang-up of the terminal reaches this program,
// which waits for the command to finish, and never an mtools command in
// the middle of changing the image. No terminal to ask questions on, no
// input, its messages discarded. Returns its exit status (127 when it could
// not be started), or -1.
int run_mtools(const char* const* argv, Output* out) {
    int pipefd[2] = {-1, -1};
    if (out != nullptr) {
        out->head_len = out->tail_len = 0;
        out->head[0] = out->tail[0] = 0;
        if (::pipe2(pipefd, O_CLOEXEC) != 0) return -1;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        if (out != nullptr) {
            ::close(pipefd[0]);
            ::close(pipefd[1]);
        }
        return -1;
    }
    if (pid == 0) {
        ::setsid();
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(out != nullptr ? pipefd[1] : null, 1);
        ::dup2(null, 2);
        // Our settings, not the user's ~/.mtoolsrc; the image is not
        // checked against a drive geometry; listings in plain text.
        ::setenv("MTOOLSRC", "/dev/null", 1);
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
        ::setenv("LC_ALL", "C", 1);
        // Listings in the columns read here, long names seen and made.
        ::setenv("MTOOLS_DOTTED_DIR", "0", 1);
        ::setenv("MTOOLS_NO_VFAT", "0", 1);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        hold_exports_in_child();
        ::execvp(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    if (out != nullptr) {
        ::close(pipefd[1]);
        char buf[4096];
        while (true) {
            ssize_t n = ::read(pipefd[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            keep(*out, buf, static_cast<size_t>(n));
        }
        ::close(pipefd[0]);
    }
    int status;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The line of text starting at p, without its end.
size_t line_length(const char* p) {
    size_t n = 0;
    while (p[n] != 0 && p[n] != '\n') ++n;
    return n;
}

// The number before " bytes free" in a listing, its digits grouped by blanks.
bool parse_free(const char* text, long long* free_bytes) {
    const char* mark = nullptr;
    for (const char* p = strstr(text, " bytes free"); p != nullptr; p = strstr(p + 1, " bytes free")) mark = p;
    if (mark == nullptr) return false;
    long long value = 0, scale = 1;
    bool digits = false;
    for (const char* p = mark - 1; p >= text && *p != '\n'; --p) {
        if (*p == ' ') continue;
        if (*p < '0' || *p > '9' || scale > 1000000000000000LL) return false;
        value += (*p - '0') * scale;
        scale *= 10;
        digits = true;
    }
    *free_bytes = value;
    return digits;
}

// mdir's answer for inner: "Directory for " naming inner itself lists a
// folder; naming its parent, the one line below is the file's entry, with
// its size from column 12 on.
bool parse_entry(const char* text, const char* inner, ImageEntry* entry) {
    const char* header = strstr(text, "Directory for ");
    if (header == nullptr) return false;
    const char* listed = header + 14;
    const size_t n = line_length(listed);
    entry->exists = true;
    entry->size = -1;
    if (strlen(inner) == n && memcmp(listed, inner, n) == 0) {
        entry->directory = true;
        return true;
    }
    entry->directory = false;
    for (const char* line = listed + n; *line != 0; line += line_length(line)) {
        if (*line == '\n') ++line;
        const size_t len = line_length(line);
        if (len == 0 || *line == ' ') continue;
        if (len < 13) return false;
        const char* p = line + 12;
        while (*p == ' ') ++p;
        if (strncmp(p, "<DIR>", 5) == 0) {
            entry->directory = true;
            return true;
        }
        long long size = 0;
        if (*p < '0' || *p > '9') return false;
        for (; *p >= '0' && *p <= '9' && size <= INT32_MAX; ++p) size = size * 10 + (*p - '0');
        if (size > INT32_MAX) size = -1;  // past 2 GiB: no size the program takes
        entry->size = static_cast<int32_t>(size);
        return true;
    }
    return false;
}

Output output;  // one command at a time

// The last look-up's answer, which stands until this run changes an image:
// a copy looks its destination up for the room, the open and the same-file
// test.
struct {
    bool valid;
    const DriveImage* image;
    char inner[HOST_PATH];
    ImageEntry entry;
} last_lookup;

}  // namespace

PcKind pc_kind() {
    static PcKind kind = PC_UNKNOWN;
    if (kind == PC_UNKNOWN) {
        struct stat st;
        kind = ::stat(pc_folder(), &st) != 0 ? PC_MISSING : S_ISDIR(st.st_mode) ? PC_FOLDER : PC_OTHER;
    }
    return kind;
}

bool any_images() {
    static int any = -1;
    if (any < 0) {
        any = 0;
        for (int drive = 0; drive < DRIVES && any == 0; ++drive) any = naming(drive).file != nullptr;
    }
    return any != 0;
}

bool is_image_drive(int drive) { return drive >= 0 && drive < DRIVES && any_images() && naming(drive).file != nullptr; }

const DriveImage* drive_image(int drive) {
    if (!is_image_drive(drive)) return nullptr;
    const Opened& o = open_image(drive);
    return o.fault == IMAGE_OK ? &o.image : nullptr;
}

ImageFault image_fault(int drive) { return is_image_drive(drive) ? open_image(drive).fault : IMAGE_OK; }

DiskFormat image_format(int drive) {
    if (!is_image_drive(drive) || open_image(drive).format.name == nullptr) return DiskFormat{"raw", nullptr};
    return open_image(drive).format;
}

ExportFault image_export_fault(int drive) { return is_image_drive(drive) ? open_image(drive).export_fault : EXPORT_OK; }

const char* image_file(int drive) { return is_image_drive(drive) ? naming(drive).file : ""; }

const char* image_variable(int drive) { return is_image_drive(drive) ? naming(drive).variable : ""; }

bool c_is_image() { return is_image_drive(C_DRIVE); }

bool image_lookup(const DriveImage& image, const char* inner, ImageEntry* entry, long long* free_bytes) {
    auto& last = last_lookup;
    if (free_bytes == nullptr && last.valid && last.image == &image && strcmp(last.inner, inner) == 0) {
        *entry = last.entry;
        return true;
    }
    last.valid = false;
    const char* fast[] = {"mdir", "-a", "-f", "-i", image.volume_arg, inner, nullptr};
    const char* counting[] = {"mdir", "-a", "-i", image.volume_arg, inner, nullptr};  // without -f: the free room too
    int status = run_mtools(free_bytes != nullptr ? counting : fast, &output);
    if (status == 1 && strstr(output.head, "Directory for ") == nullptr) {
        entry->exists = false;  // mdir names a missing file on its standard error
        entry->directory = false;
        entry->size = -1;
    } else if (status != 0 || !parse_entry(output.head, inner, entry) ||
               (free_bytes != nullptr && !parse_free(output.tail, free_bytes))) {
        return false;
    }
    const size_t n = strlen(inner) + 1;
    if (n <= sizeof last.inner) {
        last.valid = true;
        last.image = &image;
        memcpy(last.inner, inner, n);
        last.entry = *entry;
    }
    return true;
}

bool image_free(const DriveImage& image, const char* folder, long long* free_bytes) {
    const char* argv[] = {"mdir", "-a", "-i", image.volume_arg, folder, nullptr};
    return run_mtools(argv, &output) == 0 && parse_free(output.tail, free_bytes);
}

bool image_attributes(const DriveImage& image, const char* inner, bool* read_only, bool* hidden, bool* system) {
    const char* argv[] = {"mattrib", "-i", image.volume_arg, inner, nullptr};
    if (run_mtools(argv, &output) != 0) return false;
    const char* name = strstr(output.head, "::");
    if (name == nullptr) return false;
    *read_only = *hidden = *system = false;
    for (const char* p = output.head; p < name; ++p) {
        if (*p == 'R') *read_only = true;
        if (*p == 'H') *hidden = true;
        if (*p == 'S') *system = true;
    }
    return true;
}

bool image_extract(const DriveImage& image, const char* inner, const char* hostpath) {
    const char* argv[] = {"mcopy", "-n", "-i", image.volume_arg, inner, hostpath, nullptr};
    return run_mtools(argv, nullptr) == 0;
}

bool image_store(const DriveImage& image, const char* hostpath, const char* inner, bool hidden, bool system) {
    last_lookup.valid = false;
    const char* copy[] = {"mcopy", "-o", "-i", image.volume_arg, hostpath, inner, nullptr};
    if (run_mtools(copy, nullptr) != 0) return false;
    if (!hidden && !system) return true;
    // mcopy makes a new entry: the attributes the file had, as a DOS cut keeps them.
    const char* attrib[] = {"mattrib", "-i", image.volume_arg, hidden ? "+h" : "-h", system ? "+s" : "-s", inner, nullptr};
    return run_mtools(attrib, nullptr) == 0;
}

// On an image: its free clusters, with the clusters of the file now at the
// path counted as free, as mtools counts them. Room that cannot be told is
// left to the copy, as on a folder.
bool room_on_image(const char* dospath, int32_t size, bool* fits) {
    const DriveImage* image;
    char inner[HOST_PATH];
    const ImagePath where = map_image_path(dospath, &image, inner);
    if (where == NOT_ON_IMAGE) return false;
    *fits = true;
    if (where == IMAGE_PATH_BAD || size < 0) return true;  // the open fails, or the size is not known
    ImageEntry entry;
    long long free = 0;
    if (!image_lookup(*image, inner, &entry, &free)) return true;
    if (!entry.exists) {
        // A new file: the free room from the listing of the folder that gets it.
        char folder[HOST_PATH];
        memcpy(folder, inner, strlen(inner) + 1);
        char* slash = strrchr(folder, '/');
        if (slash == nullptr) return true;
        slash[slash == folder + 2 ? 1 : 0] = 0;  // "::/" stays the root
        if (!image_free(*image, folder, &free)) return true;
    }
    const long long unit = image->cluster;
    const long long need = (static_cast<long long>(size) + unit - 1) / unit * unit;
    if (entry.exists && !entry.directory && entry.size > 0) free += (entry.size + unit - 1) / unit * unit;
    *fits = need <= free;
    return true;
}

bool image_locked_by_other(const DriveImage& image) {
    for (Opened& o : opened) {
        if (!o.known || o.fault != IMAGE_OK || &o.image != &image) continue;
        // Two letters on one file: the first one's lock is this run's own.
        for (const Opened& earlier : opened) {
            if (&earlier == &o) break;
            if (earlier.known && earlier.fault == IMAGE_OK && earlier.image.dev == image.dev &&
                earlier.image.ino == image.ino) {
                return false;
            }
        }
        if (o.fd < 0) return false;  // exported: the daemon holds the image as QEMU does
        struct flock lock;
        memset(&lock, 0, sizeof lock);
        lock.l_type = F_WRLCK;  // whole file: QEMU locks single bytes from 100 on
        lock.l_whence = SEEK_SET;
        if (::fcntl(o.fd, F_OFD_GETLK, &lock) == 0) {
            if (lock.l_type != F_UNLCK) return true;
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 0;
            lock.l_len = 0;
            if (::fcntl(o.fd, F_OFD_SETLK, &lock) != 0) return true;
            return false;
        }
        // A kernel without open file description locks: the process-owned kind.
        memset(&lock, 0, sizeof lock);
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(o.fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) return true;
        return false;
    }
    return false;
}

int image_check(const DriveImage& image) {
    const char* argv[] = {"minfo", "-i", image.volume_arg, "::", nullptr};
    return run_mtools(argv, &output);
}

}  // namespace host
}  // namespace zelka
