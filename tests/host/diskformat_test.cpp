// An image's format from its first sector, never from its name: each header
// QEMU knows, the near misses that are raw, and a file too short for any.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "host/diskformat.h"

namespace {

std::string sector(const std::string& start, size_t at = 0) {
    std::string s(512, '\0');
    s.replace(at, start.size(), start);
    return s;
}

std::string vhd_footer(unsigned char disk_type) {
    std::string f = sector("conectix");
    f[63] = static_cast<char>(disk_type);  // big-endian at byte 60
    return f;
}

TEST(DiskFormat, ToldFromTheHeader) {
    std::string boot = sector("\xEB\x3C\x90MSDOS5.0");
    boot[510] = '\x55';
    boot[511] = '\xAA';
    const std::string mbr = sector(std::string("\xFA\x33\xC0\x8E\xD0", 5)).replace(510, 2, "\x55\xAA");
    struct {
        const char* label;
        std::string bytes;
        const char* name;
        const char* driver;  // null: raw
    } const cases[] = {
        {"a FAT boot sector", boot, "raw", nullptr},
        {"an MBR", mbr, "raw", nullptr},
        {"a qcow2 header, version 3", sector(std::string("QFI\xfb\0\0\0\3", 8)), "qcow2", "qcow2"},
        {"a qcow2 header, version 2", sector(std::string("QFI\xfb\0\0\0\2", 8)), "qcow2", "qcow2"},
        {"a QCOW header, version 1", sector(std::string("QFI\xfb\0\0\0\1", 8)), "QCOW", "qcow"},
        {"QED", sector(std::string("QED\0", 4)), "QED", "qed"},
        {"VHDX", sector("vhdxfile"), "VHDX", "vhdx"},
        {"a VMDK sparse extent", sector("KDMV"), "VMDK", "vmdk"},
        {"an ESX VMDK extent", sector("COWD"), "VMDK", "vmdk"},
        {"a VMDK descriptor", sector("# Disk DescriptorFile\nversion=1\n"), "VMDK", "vmdk"},
        {"VDI", sector("<<< Oracle VM VirtualBox Disk Image >>>\n") .replace(64, 4, "\x7F\x10\xDA\xBE"), "VDI", "vdi"},
        {"the VDI signature a byte late", sector("\x7F\x10\xDA\xBE", 65), "raw", nullptr},
        {"Parallels", sector("WithoutFreeSpace"), "Parallels", "parallels"},
        {"a dynamic VHD", vhd_footer(3) + std::string(1024, '\0'), "dynamic VHD", "vpc"},
        {"a differencing VHD", vhd_footer(4) + std::string(1024, '\0'), "differencing VHD", "vpc"},
        {"a fixed VHD: raw sectors, the footer last", mbr + std::string(4096, '\0') + vhd_footer(2), "raw", nullptr},
        {"a qcow2 magic in a file shorter than a sector", std::string("QFI\xfb\0\0\0\3", 8), "raw", nullptr},
    };
    for (const auto& c : cases) {
        char path[] = "/tmp/zelka-format-XXXXXX";
        int fd = ::mkstemp(path);
        ASSERT_LE(0, fd);
        ASSERT_EQ(static_cast<ssize_t>(c.bytes.size()), ::write(fd, c.bytes.data(), c.bytes.size()));
        const zelka::host::DiskFormat f = zelka::host::disk_format(fd, static_cast<long long>(c.bytes.size()));
        ::close(fd);
        ::unlink(path);
        EXPECT_STREQ(c.name, f.name) << c.label;
        if (c.driver == nullptr) {
            EXPECT_EQ(nullptr, f.driver) << c.label;
        } else {
            EXPECT_STREQ(c.driver, f.driver) << c.label;
        }
    }
}

}  // namespace
