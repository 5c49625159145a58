// The BIOS data area and the reset entry of the simulated PC.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive.h"
#include "exports.h"
#include "line_ends.h"
#include "platform.h"

namespace zelka {

const uint16_t BDA_SEGMENT = 0x0040;
const off_t BDA_SIZE = 256;

// 0040:0000 to 0040:00FF live in BDA.BIN; other memory holds nothing to change.
// A PC whose C: is a disk image is the emulator that boots it: it has no
// data area here, not even the PC folder's BDA.BIN.
void far_poke_word(FarPtr at, uint16_t value) {
    if (at.seg != BDA_SEGMENT || at.off > BDA_SIZE - 2 || host::pc_is_emulator()) return;
    const char* pc = host::pc_folder();
    ::mkdir(pc, 0777);
    char bda[host::HOST_PATH];
    int n = snprintf(bda, sizeof bda, "%s/BDA.BIN", pc);
    if (n < 0 || static_cast<size_t>(n) >= sizeof bda) return;
    int fd = ::open(bda, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size < BDA_SIZE) {
        if (::ftruncate(fd, BDA_SIZE) != 0) {
            ::close(fd);
            return;
        }
    }
    const unsigned char word[2] = {static_cast<unsigned char>(value & 0xFF),
                                   static_cast<unsigned char>(value >> 8)};
    ssize_t ignored = ::pwrite(fd, word, 2, at.off);
    (void)ignored;
    ::close(fd);
}

// A redirected log of the run must hold everything up to the restart. The
// files the copies wrote were closed, and the host keeps no other buffers.
void commit_disks() {
    ::fsync(STDOUT_HANDLE);
    ::fsync(STDERR_HANDLE);
}

// The only code at a far address on this PC is the BIOS reset: the machine
// restarts, which for the process means it ends at once. A C: kept in a disk
// image has no machine here to restart: the run ends as it would at the
// restart, saying so (a text of this build alone, on standard error like
// its other messages), and the new pair is in effect when an emulator next
// boots the image.
void far_call(FarPtr at) {
    if (at.seg != 0xFFFF || at.off != 0) ::abort();
    host::note_line_ends();
    host::end_exports();
    if (host::pc_is_emulator()) {
        static const char note[] =
            "zelka: no restart: C: is a disk image, which starts with the new pair when an emulator boots it\n";
        ssize_t ignored = ::write(STDERR_HANDLE, note, sizeof note - 1);
        (void)ignored;
    }
    ::_exit(0);
}

// An image exported for the run is written back and closed first: an
// emulator started next finds it whole and free.
void end_process(int status) {
    if (status == 0) host::note_line_ends();
    host::end_exports();
    ::_exit(status);
}

}  // namespace zelka
