#include "image.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "diskformat.h"
#include "dos_kinds.h"
#include "drive.h"
#include "exports.h"
#include "imagelock.h"
#include "mbr.h"
#include "mtools.h"
#include "pathparts.h"
#include "tempdir.h"

namespace zelka {
namespace host {

namespace {

const int DRIVES = 26;
const int C_DRIVE = 2;

// ---- Which drives are images ---------------------------------------------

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

// ---- The image files -----------------------------------------------------

// Why an image drive cannot be used. IMAGE_IN_USE: another program holds an
// image of a format QEMU reads; IMAGE_NOT_EXPORTED: such an image could not
// be exported for the run.
enum ImageFault {
    IMAGE_OK, IMAGE_MISSING, IMAGE_UNREADABLE, IMAGE_NOT_A_DISK, IMAGE_NO_FAT, IMAGE_IN_USE, IMAGE_NOT_EXPORTED
};

// mtools is given the image by the descriptor the run holds, as
// /proc/self/fd/N, never by its name: a name holding "@@" (mtools' mark of
// the offset), or any other bytes, cannot change what mtools opens.
const size_t FD_PATH = 32;

struct DriveImage {
    char volume_arg[FD_PATH + 24];  // mtools' -i argument: "/proc/self/fd/N@@OFFSET" (N: the raw export of another format)
    Volume volume;
    dev_t dev;                  // the file: two letters on one image are one disk
    ino_t ino;
    bool writable;              // someone may write it: no write permission is a write-protected disk
    int fd;                     // open for the run: mtools' way in, and the lock's
    int file_fd;                // the image file itself, for what a run leaves due: fd, unless exported
};

struct Opened {
    bool known;
    ImageFault fault;
    DriveImage image;
    DiskFormat format;
    ExportFault export_fault;
};
Opened opened[DRIVES];

// An image of another format than raw, read through QEMU's block layer:
// mtools works on its raw export, which replaces fd, and the daemon holds
// the image locked as QEMU would. Another letter on this file exported it
// already: that lock is this run's. False, with the fault, when the export
// cannot be used.
bool export_for_run(Opened& o, int& fd, const struct stat& st, const char* file) {
    bool held = true;
    for (const Opened& earlier : opened) {
        if (&earlier != &o && earlier.known && earlier.fault == IMAGE_OK && earlier.image.dev == st.st_dev &&
            earlier.image.ino == st.st_ino) {
            held = false;
        }
    }
    held = held && locked_by_other(fd);
    ::close(fd);  // and with it any lock of ours, which would keep the daemon out
    const char* raw = nullptr;
    o.export_fault = held ? EXPORT_IN_USE : export_image(file, st.st_dev, st.st_ino, o.format.driver, &raw);
    fd = o.export_fault == EXPORT_OK ? ::open(raw, O_RDONLY | O_NOCTTY) : -1;
    o.image.file_fd = fd >= 0 ? ::open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    if (fd >= 0 && o.image.file_fd >= 0) return true;
    if (fd >= 0) ::close(fd);
    o.fault = o.export_fault == EXPORT_IN_USE ? IMAGE_IN_USE : IMAGE_NOT_EXPORTED;
    return false;
}
Opened& open_image(int drive) {
    Opened& o = opened[drive];
    if (o.known) return o;
    o.known = true;
    o.image.fd = -1;
    // Without waiting (a FIFO would wait for a writer), and kept only when
    // it is a disk: a regular file or a block device. Inherited by the
    // mtools commands, which open it by its descriptor.
    int fd = ::open(naming(drive).file, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
        o.fault = fd < 0 ? (errno == ENOENT ? IMAGE_MISSING : IMAGE_UNREADABLE) : IMAGE_NOT_A_DISK;
        if (fd >= 0) ::close(fd);
        return o;
    }
    o.image.file_fd = fd;
    o.format = disk_format(fd, st.st_size);
    if (o.format.driver != nullptr && !export_for_run(o, fd, st, naming(drive).file)) return o;
    if (!find_volume(fd, &o.image.volume)) {
        if (o.image.file_fd != fd) ::close(o.image.file_fd);
        ::close(fd);
        o.fault = IMAGE_NO_FAT;
        return o;
    }
    o.image.dev = st.st_dev;
    o.image.ino = st.st_ino;
    o.image.writable = (st.st_mode & 0222) != 0;
    o.image.fd = fd;  // kept open for the run: the lock lives as long as it
    snprintf(o.image.volume_arg, sizeof o.image.volume_arg, "/proc/self/fd/%d@@%lld", fd, o.image.volume.offset);
    o.fault = IMAGE_OK;
    return o;
}

const DriveImage& image_of(int letter) { return opened[letter].image; }

// ---- mtools' answers -----------------------------------------------------

// What a look-up found at a path inside an image.
struct ImageEntry {
    bool exists;
    bool directory;
    int32_t size;     // bytes, for a file; -1 past 2 GiB
};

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

MtoolsOutput output;  // one command at a time

// The last look-up's answer, which stands until this run changes an image
// (store below): a copy looks its destination up for the room, the open and
// the same-file test.
struct {
    bool valid;
    const DriveImage* image;
    char inner[HOST_PATH];
    ImageEntry entry;
} last_lookup;

// Looks up inner ("::/ZELKA/DOS.BAT") with mdir. With free_bytes, also the
// free room of the volume (mdir then counts the free clusters); a missing
// entry leaves it to the listing of its folder. False when mtools could not
// tell (it failed to run, or the listing was not understood).
bool lookup(const DriveImage& image, const char* inner, ImageEntry* entry, long long* free_bytes) {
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

// The free room of the volume, from the listing of the folder.
bool free_room(const DriveImage& image, const char* folder, long long* free_bytes) {
    const char* argv[] = {"mdir", "-a", "-i", image.volume_arg, folder, nullptr};
    return run_mtools(argv, &output) == 0 && parse_free(output.tail, free_bytes);
}

// The attributes of an existing entry, from mattrib: read-only, hidden, system.
bool read_attributes(const DriveImage& image, const char* inner, Attributes* a) {
    const char* argv[] = {"mattrib", "-i", image.volume_arg, inner, nullptr};
    if (run_mtools(argv, &output) != 0) return false;
    const char* name = strstr(output.head, "::");
    if (name == nullptr) return false;
    a->read_only = a->hidden = a->system = false;
    for (const char* p = output.head; p < name; ++p) {
        if (*p == 'R') a->read_only = true;
        if (*p == 'H') a->hidden = true;
        if (*p == 'S') a->system = true;
    }
    return true;
}

// The descriptor as a path for mtools ("/proc/self/fd/N", FD_PATH bytes):
// the child inherits it, so the path names the same file there.
void fd_path(int fd, char* path) { snprintf(path, FD_PATH, "/proc/self/fd/%d", fd); }

// Copies the file inner out of the image into the host file open on fd.
bool extract(const DriveImage& image, const char* inner, int fd) {
    char to[FD_PATH];
    fd_path(fd, to);
    const char* argv[] = {"mcopy", "-n", "-i", image.volume_arg, inner, to, nullptr};
    return run_mtools(argv, nullptr) == 0;
}

// A hidden or system file cut and written anew loses those attributes for
// the moment between the mcopy that makes its new entry and the mattrib that
// sets them: two commands, which mtools cannot make one. So the attributes
// due are first written down on the image file itself, as an extended
// attribute (no file to leave behind), and struck out once set; a run
// stopped in between leaves them there, and the next run sets them.
const char PENDING[] = "user.zelka.attributes";

bool set_attributes(const DriveImage& image, const char* inner, bool hidden, bool system) {
    const char* attrib[] = {"mattrib", "-i", image.volume_arg, hidden ? "+h" : "-h", system ? "+s" : "-s", inner, nullptr};
    return run_mtools(attrib, nullptr) == 0;
}

// "OFFSET HS::/PATH": the volume, the attributes due (H, S or -), the file.
void note_pending(const DriveImage& image, const char* inner, bool hidden, bool system) {
    char value[HOST_PATH + 32];
    int n = snprintf(value, sizeof value, "%lld %c%c%s", image.volume.offset, hidden ? 'H' : '-', system ? 'S' : '-',
                     inner);
    // Where the file system keeps no such attribute (or on a block device)
    // nothing is written down, and a run killed between the store and the
    // attributes leaves the file without them.
    if (n > 0 && static_cast<size_t>(n) < sizeof value) ::fsetxattr(image.file_fd, PENDING, value, static_cast<size_t>(n), 0);
}

// Sets the attributes a stopped run left due on this volume.
void settle_pending(const DriveImage& image) {
    if (!image.writable) return;  // a write-protected disk is not written, not even to mend it
    char value[HOST_PATH + 32];
    ssize_t n = ::fgetxattr(image.file_fd, PENDING, value, sizeof value - 1);
    if (n <= 0) return;
    value[n] = 0;
    char* p;
    const long long offset = strtoll(value, &p, 10);
    if (offset != image.volume.offset || p[0] != ' ' || p[1] == 0 || p[2] == 0 || strncmp(p + 3, "::/", 3) != 0) return;
    if (set_attributes(image, p + 3, p[1] == 'H', p[2] == 'S')) ::fremovexattr(image.file_fd, PENDING);
}

// Copies the complete host file open on fd into the image as inner,
// replacing a file there, and gives it back the hidden and system
// attributes it had.
bool store(const DriveImage& image, int fd, const char* inner, bool hidden, bool system) {
    last_lookup.valid = false;
    char from[FD_PATH];
    fd_path(fd, from);
    const bool attributes_due = hidden || system;
    if (attributes_due) note_pending(image, inner, hidden, system);
    const char* copy[] = {"mcopy", "-o", "-i", image.volume_arg, from, inner, nullptr};
    if (run_mtools(copy, nullptr) != 0) return false;
    if (!attributes_due) return true;
    // mcopy makes a new entry: the attributes the file had, as a DOS cut keeps them.
    if (!set_attributes(image, inner, hidden, system)) return false;
    ::fremovexattr(image.file_fd, PENDING);
    return true;
}

// ---- The drive -----------------------------------------------------------
// The image is changed only by mtools, and only with complete files: a
// file opened for reading is first copied out of the image whole, a file
// written goes to a temporary host file, copied into the image by one mcopy
// at its close. A run stopped before that close leaves the image as it was.

// Per handle: the file of the image it was opened for.
struct ImageFile {
    const DriveImage* image;
    char inner[HOST_PATH];  // "::/ZELKA/DOS.BAT"
    bool hidden, system;    // writing: the attributes the old file had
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

// A new temporary host file, with no name: nothing is left of it when the
// run ends, however it ends. Where the file system makes no unnamed file,
// one whose name is unlinked at once. -1 when none can be made.
int make_temp() {
    const char* dir = temp_folder();
    int fd = ::open(dir, O_TMPFILE | O_RDWR | O_NOCTTY, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    char temp[HOST_PATH];
    int n = snprintf(temp, sizeof temp, "%s/zelka-XXXXXX", dir);
    if (n < 0 || static_cast<size_t>(n) >= sizeof temp) return -1;
    fd = ::mkstemp(temp);
    if (fd >= 0) ::unlink(temp);
    return fd;
}

void set_image_file(int slot, const DriveImage* image, const char* inner) {
    ImageFile& f = image_files[slot];
    f.image = image;
    memcpy(f.inner, inner, strlen(inner) + 1);
    f.hidden = f.system = false;
}

// The working directory is never inside an image: a relative path starts
// at the image drive's root.
bool place(const char*, int, const char* rest, Place* at) {
    at->found.known = false;
    static Part parts[MAX_PARTS];
    size_t count = 0;
    if (!add_parts(rest, parts, count)) return false;
    char* inner = at->path;
    size_t len = 0;
    if (!append(inner, len, "::", 2)) return false;
    for (size_t i = 0; i < count; ++i) {
        // mtools would take these as wildcards; DOS opens no such name.
        for (size_t k = 0; k < parts[i].len; ++k) {
            if (parts[i].text[k] == '*' || parts[i].text[k] == '?') return false;
        }
        if (!append(inner, len, "/", 1) || !append(inner, len, parts[i].text, parts[i].len)) return false;
    }
    return count != 0 || append(inner, len, "/", 1);
}

// The bytes mcopy delivered are the file only when they are as many as its
// entry lists: a file that ends inside a cut image, or a copy cut short,
// is no file to read.
OpenedForReading open_read(const Place& at, int slot) {
    OpenedForReading r;
    r.fd = -1;
    const DriveImage& image = image_of(at.letter);
    ImageEntry entry;
    if (device_name(at.path) || !lookup(image, at.path, &entry, nullptr) || !entry.exists || entry.directory) {
        return r;
    }
    const int fd = make_temp();
    if (fd < 0) return r;
    if (!extract(image, at.path, fd) || ::fstat(fd, &r.st) != 0 || !S_ISREG(r.st.st_mode) ||
        (entry.size >= 0 && r.st.st_size != entry.size)) {
        ::close(fd);
        return r;
    }
    r.fd = fd;
    set_image_file(slot, &image, at.path);
    return r;
}

// An image no one may write is a write-protected disk: every file on it
// is read-only, even for root, whom mtools would let write it.
bool attributes(const Place& at, Attributes* a) {
    const DriveImage& image = image_of(at.letter);
    ImageEntry entry;
    if (device_name(at.path) || !lookup(image, at.path, &entry, nullptr)) return false;
    a->exists = entry.exists;
    a->directory = entry.directory;
    a->read_only = a->hidden = a->system = false;
    if (entry.exists && !entry.directory && !read_attributes(image, at.path, a)) return false;
    if (!image.writable) a->read_only = true;
    return true;
}

// The checks a DOS cut makes were made on the entry in the image; a hidden
// or system file stays so.
int open_write(const Place& at, int slot, const Attributes& old) {
    const int fd = make_temp();
    if (fd < 0) return -1;
    set_image_file(slot, &image_of(at.letter), at.path);
    image_files[slot].hidden = old.hidden;
    image_files[slot].system = old.system;
    return fd;
}

// The new file, complete, into the image; nothing of a file whose writing
// failed.
bool close_write(int slot, int fd, bool ok) {
    const ImageFile& f = image_files[slot];
    ok = ok && store(*f.image, fd, f.inner, f.hidden, f.system);
    return ::close(fd) == 0 && ok;
}

int32_t entry_size(const Place& at) {
    ImageEntry entry;
    return lookup(image_of(at.letter), at.path, &entry, nullptr) && entry.exists && !entry.directory ? entry.size : -1;
}

// Its free clusters, with the clusters of the file now at the path counted
// as free, as mtools counts them. Room that cannot be told is left to the
// copy, as on a folder.
bool room(const Place& at, int32_t size) {
    if (size < 0) return true;
    const DriveImage& image = image_of(at.letter);
    ImageEntry entry;
    long long free = 0;
    if (!lookup(image, at.path, &entry, &free)) return true;
    if (!entry.exists) {
        // A new file: the free room from the listing of the folder that gets it.
        char folder[HOST_PATH];
        memcpy(folder, at.path, strlen(at.path) + 1);
        char* slash = strrchr(folder, '/');
        if (slash == nullptr) return true;
        slash[slash == folder + 2 ? 1 : 0] = 0;  // "::/" stays the root
        if (!free_room(image, folder, &free)) return true;
    }
    const long long unit = image.volume.cluster;
    const long long need = (static_cast<long long>(size) + unit - 1) / unit * unit;
    if (entry.exists && !entry.directory && entry.size > 0) free += (entry.size + unit - 1) / unit * unit;
    return need <= free;
}

// One image's one path, names equal but for case being one name as on FAT.
bool one_file(const Place& a, const Place& b) {
    const DriveImage& image_a = image_of(a.letter);
    const DriveImage& image_b = image_of(b.letter);
    return image_a.dev == image_b.dev && image_a.ino == image_b.ino &&
           image_a.volume.offset == image_b.volume.offset && ::strcasecmp(a.path, b.path) == 0;
}

// A file (no folder) of that name in the image's root.
bool in_root(const DriveImage& image, const char* inner) {
    ImageEntry e;
    return lookup(image, inner, &e, nullptr) && e.exists && !e.directory;
}

// The disk an emulator boots: its DOS is the one whose kernel file lies in
// its root: KERNEL.SYS is FreeDOS's, DRBIO.SYS the DR-DOS family's since
// 7.02. The older members of that family load from IBMBIO.COM, as PC DOS
// does, and are taken for it.
const char* own_config(int letter) {
    const DriveImage& image = image_of(letter);
    if (in_root(image, "::/KERNEL.SYS")) return own_config_of(FREEDOS_KIND);
    if (in_root(image, "::/DRBIO.SYS")) return own_config_of(DR_DOS_KIND);
    return own_config_of(MS_DOS_KIND);
}

// Readable, a FAT volume to mtools, and not held by an emulator.
const char IN_USE[] = "zelka: the disk image ";
const char IN_USE_TAIL[] =
    " is in use: another program holds a lock on it, as a running emulator does; end that program, then run zelka again\n";

// An image of another format that could not be exported: what is missing
// and the command that makes a raw image of it, or the daemon's reason.
void not_exported(const Opened& o, Refusal* why) {
    static char text[96], tail[512];
    if (o.export_fault == EXPORT_FAILED) {
        snprintf(text, sizeof text, "zelka: qemu-storage-daemon cannot open the %s disk image ", o.format.name);
        snprintf(tail, sizeof tail, ": %s\n", export_error());
        why->text = text;
        why->tail = tail;
        return;
    }
    const char* missing = o.export_fault == EXPORT_NO_DAEMON ? "qemu-storage-daemon is not installed (Debian: qemu-system-common)"
                          : o.export_fault == EXPORT_NO_FUSE ? "FUSE is not available (no /dev/fuse that this user can open)"
                                                             : "fusermount3 is not installed (Debian: fuse3)";
    snprintf(tail, sizeof tail,
             " is a %s image, which zelka opens through QEMU's qemu-storage-daemon as a FUSE file, and %s; or make a "
             "raw image of it and give that to the emulator and to zelka: qemu-img convert -f %s -O raw",
             o.format.name, missing, o.format.driver);
    why->text = "zelka: the disk image ";
    why->tail = tail;
    why->ends_in_command = true;
}

}  // namespace

const char* image_file(int letter) { return naming(letter).file; }

bool image_opened(int letter) { return open_image(letter).fault == IMAGE_OK; }

bool image_usable(int letter, Refusal* why) {
    why->text = nullptr;
    why->file = naming(letter).file;
    why->variable = naming(letter).variable;
    why->detail[0] = 0;
    why->tail = "\n";
    why->ends_in_command = false;
    const Opened& o = open_image(letter);
    switch (o.fault) {
        case IMAGE_MISSING:
            why->text = "zelka: no such file: the disk image ";
            return false;
        case IMAGE_UNREADABLE:
            why->text = "zelka: cannot read the disk image ";
            return false;
        case IMAGE_NOT_A_DISK:
            why->text = "zelka: the disk image ";
            why->tail = " is no regular file or block device\n";
            return false;
        case IMAGE_NO_FAT:
            why->text = "zelka: no FAT file system in the disk image ";
            return false;
        case IMAGE_IN_USE:
            why->text = IN_USE;
            why->tail = IN_USE_TAIL;
            return false;
        case IMAGE_NOT_EXPORTED:
            not_exported(o, why);
            return false;
        case IMAGE_OK:
            break;
    }
    const char* argv[] = {"minfo", "-i", o.image.volume_arg, "::", nullptr};
    const int status = run_mtools(argv, &output);
    if (status == 127) {
        why->text = "zelka: mtools (minfo, mdir, mcopy, mattrib) is needed for the disk image ";
        return false;
    }
    if (status != 0) {
        why->text = "zelka: mtools finds no FAT file system it can use in the disk image ";
        snprintf(why->detail, sizeof why->detail, " at byte %lld", o.image.volume.offset);
        return false;
    }
    // Two letters on one file: the first one's lock is this run's own.
    for (int earlier = 0; earlier < letter; ++earlier) {
        const Opened& e = opened[earlier];
        if (e.known && e.fault == IMAGE_OK && e.image.dev == o.image.dev && e.image.ino == o.image.ino) return true;
    }
    // An exported image: the daemon holds its locks, as QEMU does.
    if (o.format.driver == nullptr && locked_by_other(o.image.fd)) {
        why->text = IN_USE;
        why->tail = IN_USE_TAIL;
        return false;
    }
    settle_pending(o.image);
    return true;
}

const Drive image_drive = {place, open_read, attributes, open_write, close_write, entry_size, room, one_file,
                           own_config};

}  // namespace host
}  // namespace zelka
