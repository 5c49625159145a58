// Which drive serves a path: the one place that tells an image drive from a
// folder drive. A letter named as an image (image.h) is an image drive,
// whatever the PC folder holds; any other is the PC folder's subfolder of
// that letter, where there is one. Also the current drive and directory,
// which lie on a folder drive or are C:\.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive.h"
#include "folder.h"
#include "image.h"
#include "pathparts.h"
#include "platform.h"

namespace zelka {
namespace host {

namespace {

const int DRIVES = 26;
const int C_DRIVE = 2;

// Looks at the environment only (each drive's variable read once).
bool is_image_drive(int letter) { return image_file(letter) != nullptr; }

// True when C: is kept in an image.
bool c_is_image() { return is_image_drive(C_DRIVE); }

Position find_position() {
    Position pos;
    pos.drive = C_DRIVE;  // C:\ unless the working directory lies on a drive
    pos.dir[0] = 0;
    // realpath writes up to PATH_MAX bytes.
    char here[PATH_MAX], cwd[PATH_MAX], pc[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr || ::realpath(here, cwd) == nullptr ||
        ::realpath(pc_folder(), pc) == nullptr) {
        return pos;
    }
    for (int letter = 0; letter < DRIVES; ++letter) {
        char folder[HOST_PATH], root[PATH_MAX];
        if (is_image_drive(letter) || !drive_folder(letter, folder) || ::realpath(folder, root) == nullptr) continue;
        size_t n = strlen(root);
        if (strncmp(cwd, root, n) != 0 || (cwd[n] != 0 && cwd[n] != '/')) continue;
        pos.drive = letter;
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

PcKind pc_kind() {
    static PcKind kind = PC_UNKNOWN;
    if (kind == PC_UNKNOWN) {
        struct stat st;
        kind = ::stat(pc_folder(), &st) != 0 ? PC_MISSING : S_ISDIR(st.st_mode) ? PC_FOLDER : PC_OTHER;
    }
    return kind;
}

// An image that cannot be used is no drive, and its letter has no folder.
const Drive* drive_of(int letter) {
    if (letter < 0 || letter >= DRIVES) return nullptr;
    if (is_image_drive(letter)) return image_opened(letter) ? &image_drive : nullptr;
    char folder[HOST_PATH];
    return drive_folder(letter, folder) ? &folder_drive : nullptr;
}

bool place(const char* dospath, Place* at) {
    const char* rest;
    int letter = drive_named(dospath, &rest);
    if (letter < 0) letter = current_position().drive;
    at->drive = drive_of(letter);
    at->letter = letter;
    return at->drive != nullptr && at->drive->place(dospath, letter, rest, at);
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

bool drives_usable(Refusal* why) {
    for (int letter = 0; letter < DRIVES; ++letter) {
        if (is_image_drive(letter) && !image_usable(letter, why)) return false;
    }
    return true;
}

bool pc_is_emulator() { return c_is_image(); }

}  // namespace host

// Drive and directory both come from one position, found on first use and kept for the run.
int current_drive() { return host::current_position().drive; }

// A drive kept in an image is at its root: no working directory lies inside one.
bool current_directory(int drive, char* buf, uint16_t size) {
    if (host::drive_of(drive) == nullptr) return false;
    const host::Position& pos = host::current_position();
    const char* dir = drive == pos.drive ? pos.dir : "";
    size_t n = strlen(dir);
    if (n + 1 > size) return false;
    memcpy(buf, dir, n + 1);
    return true;
}

// The boot drive's DOS; the PC folder names it even without a C: folder.
const char* own_config_name() {
    const host::Drive* c = host::c_is_image() ? host::drive_of(host::C_DRIVE) : &host::folder_drive;
    return c != nullptr ? c->own_config(host::C_DRIVE) : nullptr;
}

// The refusal names the manual's steps, typed at the DOS prompt; from Linux
// the same is done on an image by README.md's steps, named on one more line.
void own_config_refused() {
    static const char where[] = "zelka: on Linux, see \"On a disk image\" in README.md (scripts/own-startup.sh)\n";
    ssize_t ignored = ::write(2, where, sizeof where - 1);
    (void)ignored;
}

// A C: image is a disk that some DOS boots, never DOSBox's own DOS.
bool dos_reads_startup_files() { return host::c_is_image() || !host::pc_folder_runs_dosbox(); }

}  // namespace zelka
