#include "imagelock.h"

#include <fcntl.h>
#include <string.h>

#ifndef F_OFD_GETLK
#define F_OFD_GETLK 36
#define F_OFD_SETLK 37
#endif

namespace zelka {
namespace host {

bool locked_by_other(int fd) {
    struct flock lock;
    memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;  // whole file: QEMU locks single bytes from 100 on
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &lock) == 0) {
        if (lock.l_type != F_UNLCK) return true;
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0;
        return ::fcntl(fd, F_OFD_SETLK, &lock) != 0;
    }
    // A kernel without open file description locks: the process-owned kind.
    memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

}  // namespace host
}  // namespace zelka
