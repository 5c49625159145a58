// The room a new file needs in its drive folder, asked before a startup
// file is cut.
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "images.h"
#include "pcfolder.h"
#include "platform.h"

namespace zelka {

namespace {

// On an image: its free clusters, with the clusters of the file now at the
// path counted as free, as mtools counts them. Room that cannot be told is
// left to the copy, as on a folder.
bool room_on_image(const host::DriveImage& image, const char* inner, int32_t size) {
    host::ImageEntry entry;
    long long free = 0;
    if (!host::image_lookup(image, inner, &entry, &free)) return true;
    if (!entry.exists) {
        // A new file: the free room from the listing of the folder that gets it.
        char folder[host::HOST_PATH];
        memcpy(folder, inner, strlen(inner) + 1);
        char* slash = strrchr(folder, '/');
        if (slash == nullptr) return true;
        slash[slash == folder + 2 ? 1 : 0] = 0;  // "::/" stays the root
        if (!host::image_free(image, folder, &free)) return true;
    }
    const long long unit = image.cluster;
    const long long need = (static_cast<long long>(size) + unit - 1) / unit * unit;
    if (entry.exists && !entry.directory && entry.size > 0) free += (entry.size + unit - 1) / unit * unit;
    return need <= free;
}

}  // namespace

// The blocks of the file at path come free when it is cut, unless another
// name keeps them; they are looked up only when the free blocks alone are
// too few. A folder the host cannot size is left to the writes.
bool room_for(const char* path, int32_t size) {
    char hostpath[host::HOST_PATH];
    if (size < 0) return true;
    if (host::any_images()) {
        const host::DriveImage* image;
        switch (host::map_image_path(path, &image, hostpath)) {
            case host::IMAGE_PATH_OK: return room_on_image(*image, hostpath, size);
            case host::IMAGE_PATH_BAD: return true;  // the open fails
            case host::NOT_ON_IMAGE: break;
        }
    }
    if (!host::map_dos_path(path, hostpath)) return true;
    // The folder that will hold the file: the file system it lands on.
    char* slash = strrchr(hostpath, '/');
    if (slash == hostpath) slash = nullptr;
    if (slash != nullptr) *slash = 0;
    struct statvfs vfs;
    const bool sized = ::statvfs(hostpath, &vfs) == 0 && vfs.f_frsize != 0;
    if (slash != nullptr) *slash = '/';
    if (!sized) return true;
    unsigned long long unit = vfs.f_frsize;
    unsigned long long free = static_cast<unsigned long long>(vfs.f_bavail) * unit;
    unsigned long long need = (static_cast<unsigned long long>(size) + unit - 1) / unit * unit;
    if (need <= free) return true;
    struct stat st;
    if (::stat(hostpath, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        free += static_cast<unsigned long long>(st.st_blocks) * 512;
    }
    return need <= free;
}

}  // namespace zelka
