// The room a new file needs in its drive folder, asked before a startup
// file is cut.
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "pcfolder.h"
#include "platform.h"

namespace zelka {

// The blocks of the file at path come free when it is cut, unless another
// name keeps them. A folder the host cannot size is left to the writes.
bool room_for(const char* path, int32_t size) {
    char hostpath[host::HOST_PATH];
    if (size < 0 || !host::map_dos_path(path, hostpath)) return true;
    struct stat st;
    bool exists = ::stat(hostpath, &st) == 0 && S_ISREG(st.st_mode);
    // The folder that will hold the file: the file system it lands on.
    char* slash = strrchr(hostpath, '/');
    if (slash != nullptr && slash != hostpath) *slash = 0;
    struct statvfs vfs;
    if (::statvfs(hostpath, &vfs) != 0 || vfs.f_frsize == 0) return true;
    unsigned long long unit = vfs.f_frsize;
    unsigned long long free = static_cast<unsigned long long>(vfs.f_bavail) * unit;
    if (exists && st.st_nlink == 1) free += static_cast<unsigned long long>(st.st_blocks) * 512;
    unsigned long long need = (static_cast<unsigned long long>(size) + unit - 1) / unit * unit;
    return need <= free;
}

}  // namespace zelka
