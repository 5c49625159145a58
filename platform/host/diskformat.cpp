#include "diskformat.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace zelka {
namespace host {

namespace {

const size_t HEADER = 512;

bool read_at(int fd, long long at, unsigned char* buf, size_t n) {
    ssize_t got;
    do {
        got = ::pread(fd, buf, n, static_cast<off_t>(at));
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(n);
}

bool starts(const unsigned char* p, const char* magic) { return memcmp(p, magic, strlen(magic)) == 0; }

unsigned long big_endian(const unsigned char* p) {
    return static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
           static_cast<unsigned long>(p[2]) << 8 | p[3];
}

// A VHD footer: "conectix", then the disk type at byte 60 (2 fixed,
// 3 dynamic, 4 differencing).
unsigned long vhd_type(const unsigned char* footer) {
    return starts(footer, "conectix") ? big_endian(footer + 60) : 0;
}

}  // namespace

DiskFormat disk_format(int fd, long long size) {
    const DiskFormat raw = {"raw", nullptr};
    unsigned char h[HEADER];
    if (size < static_cast<long long>(HEADER) || !read_at(fd, 0, h, HEADER)) return raw;
    if (starts(h, "QFI\xfb")) return big_endian(h + 4) == 1 ? DiskFormat{"QCOW", "qcow"} : DiskFormat{"qcow2", "qcow2"};
    if (starts(h, "QED")) return {"QED", "qed"};
    if (starts(h, "vhdxfile")) return {"VHDX", "vhdx"};
    if (starts(h, "KDMV") || starts(h, "COWD") || starts(h, "# Disk DescriptorFile")) return {"VMDK", "vmdk"};
    if (h[64] == 0x7F && h[65] == 0x10 && h[66] == 0xDA && h[67] == 0xBE) return {"VDI", "vdi"};
    if (starts(h, "WithoutFreeSpace") || starts(h, "WithouFreSpacExt")) return {"Parallels", "parallels"};
    // A dynamic or differencing VHD opens with a copy of its footer.
    const unsigned long type = vhd_type(h);
    if (type == 3) return {"dynamic VHD", "vpc"};
    if (type == 4) return {"differencing VHD", "vpc"};
    return raw;
}

}  // namespace host
}  // namespace zelka
