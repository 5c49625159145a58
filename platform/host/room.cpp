// The room a new file needs in its drive folder, asked before a startup
// file is cut.
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "images.h"
#include "pcfolder.h"
#include "platform.h"

namespace zelka {

// The blocks of the file at path come free when it is cut, unless another
// name keeps them; they are looked up only when the free blocks alone are
// too few. A folder the host cannot size is left to the writes.
bool room_for(const char* path, int32_t size) {
    bool fits;
    if (host::any_images() && host::room_on_image(path, size, &fits)) return fits;
    char hostpath[host::HOST_PATH];
    if (size < 0 || !host::map_dos_path(path, hostpath)) return true;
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
