#include "tmpfs.h"

#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

Tmpfs::Tmpfs(const std::string& dir, const std::string& size) : dir_(dir) {
    ::mkdir(dir_.c_str(), 0755);
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
        problem_ = "cannot mount a tmpfs on " + dir_ + " (" + strerror(errno) + "); it needs root";
    }
}

Tmpfs::~Tmpfs() {
    if (mounted()) ::umount2(dir_.c_str(), MNT_DETACH);
}

long long Tmpfs::free_bytes() const {
    struct statvfs v;
    return ::statvfs(dir_.c_str(), &v) == 0 ? static_cast<long long>(v.f_bavail * v.f_frsize) : -1;
}
