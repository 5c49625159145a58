// The room a new file needs on a folder drive, asked before a startup file
// is cut.
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "drive.h"
#include "folder.h"

namespace zelka {
namespace host {

namespace {

// Cuts path (HOST_PATH bytes) back to the folder that holds its last name.
void to_folder(char* path) {
    char* slash = strrchr(path, '/');
    if (slash == path) slash[1] = 0;
    else if (slash != nullptr) *slash = 0;
}

// For a path that names nothing yet: the folder the file will be created in.
// A symbolic link that points nowhere creates its target, so links are
// followed to their end (as the open would, up to its own limit); a folder
// is then what remains.
bool new_file_folder(char* path) {
    for (int links = 0; links < 40; ++links) {
        char target[HOST_PATH];
        ssize_t n = ::readlink(path, target, sizeof target - 1);
        if (n < 0) break;
        target[n] = 0;
        if (target[0] == '/') {
            memcpy(path, target, static_cast<size_t>(n) + 1);
            continue;
        }
        to_folder(path);
        size_t len = strlen(path);
        if (len + 1 + static_cast<size_t>(n) >= HOST_PATH) return false;
        path[len] = '/';
        memcpy(path + len + 1, target, static_cast<size_t>(n) + 1);
    }
    to_folder(path);
    return true;
}

}  // namespace

// The room is asked of the file system the data lands on: through a symbolic
// link that is the target's, which may be another one than the folder's.
// Cutting a file to zero frees the blocks of its inode, whatever number of
// names it has: every other hard link is cut with it (and shows the new
// file), so its blocks count as free as well, looked up only when the free
// blocks alone are too few. A file system the host cannot size is left to
// the writes.
bool room_in_folder(char* hostpath, const Found& found, int32_t size) {
    if (size < 0) return true;
    // statvfs follows the links of an existing file: one call. Only a name
    // that leads to no file has its folder found; one the mapping saw
    // missing (no name there at all, so no link either) is in its folder.
    struct statvfs vfs;
    bool exists = false;
    if (found.known && !found.exists) {
        to_folder(hostpath);
        if (::statvfs(hostpath, &vfs) != 0) return true;
    } else {
        exists = ::statvfs(hostpath, &vfs) == 0;
        if (!exists && !(new_file_folder(hostpath) && ::statvfs(hostpath, &vfs) == 0)) return true;
    }
    if (vfs.f_frsize == 0) return true;
    unsigned long long unit = vfs.f_frsize;
    unsigned long long free = static_cast<unsigned long long>(vfs.f_bavail) * unit;
    unsigned long long need = (static_cast<unsigned long long>(size) + unit - 1) / unit * unit;
    if (need > free && exists) {
        // The mapping's look-up answers for a name that is no link.
        struct stat st;
        bool told = found.known;
        if (told) st = found.st;
        else told = ::stat(hostpath, &st) == 0;
        if (told && S_ISREG(st.st_mode)) free += static_cast<unsigned long long>(st.st_blocks) * 512;
    }
    return need <= free;
}

}  // namespace host
}  // namespace zelka
