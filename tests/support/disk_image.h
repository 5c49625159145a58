// FAT disk images as emulators keep them, made, filled and read back with
// mtools: the Linux build's image drives, DOSBox's image drives, the boot
// disks read after a boot, the ZELKA floppy.
#ifndef ZELKA_TESTS_DISK_IMAGE_H
#define ZELKA_TESTS_DISK_IMAGE_H

#include <string>
#include <vector>

#include "child.h"

// Runs an mtools command (or another tool on images) with mtools' settings
// for images: no check of the geometry, no mtoolsrc of the user's; and with
// dos_names, no long names (each file as DOS names it). Its status and
// standard output; its standard error is dropped.
child::Ran mtools(const std::vector<std::string>& argv, bool dos_names = false);

class DiskImage {
public:
    // A 1.44 MB floppy image: a FAT12 boot sector at its start (its code
    // from the file boot_sector where one is named), 512-byte clusters;
    // with a volume label where one is given.
    static DiskImage floppy(const std::string& path, const std::string& label = "",
                            const std::string& boot_sector = "");
    // A hard-disk image: an MBR whose first slot is a Linux partition (of
    // one sector, active when the FAT one is not) and whose second is a FAT
    // one of that type (06 FAT16, 0C FAT32) from LBA first (2048 in use
    // today), mb MiB long.
    static DiskImage hard_disk(const std::string& path, long first, long mb, int type, bool fat_active);
    struct Partition {
        unsigned long first, sectors;  // LBA
        int type;                      // 06 FAT16, 0B or 0C FAT32: formatted; 83 Linux: left as it is
        bool active;
    };
    // A hard-disk image (sparse) whose MBR holds these partitions in its
    // slots, in order: the volumes of the FAT ones, in order.
    static std::vector<DiskImage> hard_disk(const std::string& path, const std::vector<Partition>& partitions);
    // A hard-disk image as DOS partitions one: a single active FAT
    // partition from the first head's first sector, on a disk of that
    // geometry.
    static DiskImage dos_hard_disk(const std::string& path, int cylinders, int heads, int sectors);
    // An image made elsewhere, its FAT volume at byte offset.
    static DiskImage on(const std::string& path, long long offset);

    const std::string& path() const { return path_; }
    std::string volume_arg() const;  // path@@offset, for mtools' -i
    long long offset() const { return offset_; }
    // Whether making it went well (floppy() and hard_disk() throw instead).
    bool made() const { return made_; }
    // No long names for what is put from now on (DOSBox reads none).
    DiskImage& with_dos_names() {
        dos_names_ = true;
        return *this;
    }

    // A C: path, '/'-separated ("ZELKA/DOS.BAT"); folders are made.
    void put(const std::string& c_path, const std::string& bytes) const;
    // A host file, or everything a host folder holds into C:'s root.
    bool put_file(const std::string& host_path, const std::string& c_path) const;
    bool put_tree(const std::string& host_folder) const;
    bool make_dir(const std::string& c_path) const;
    bool exists(const std::string& c_path) const;
    std::string read(const std::string& c_path) const;
    std::string attributes(const std::string& c_path) const;  // mattrib's flags, e.g. "A R"
    // mattrib's switches ("+r +h") on a file.
    bool set_attributes(const std::string& switches, const std::string& c_path) const;
    // The names in the root, hidden and system files too ("IO.SYS", "DOS" for a folder).
    std::vector<std::string> root_names() const;
    // The whole volume into a host folder (which exists); true when read.
    bool extract(const std::string& host_folder, std::string* problem = nullptr) const;
    long long free_bytes() const;
    // fsck.fat -n over the FAT volume alone: its exit status and report.
    child::Ran fsck(const std::string& scratch) const;

private:
    child::Ran tool(std::vector<std::string> argv) const;

    std::string path_;
    long long offset_ = 0;
    bool made_ = true;
    bool dos_names_ = false;
};

#endif
