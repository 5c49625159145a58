// Disk images as emulators keep them, made and read with mtools for the
// tests of the Linux build on an image.
#ifndef ZELKA_TESTS_DISK_IMAGE_H
#define ZELKA_TESTS_DISK_IMAGE_H

#include <string>
#include <vector>

// Runs a program from an argument vector with mtools' settings for images;
// its exit status and standard output.
struct ToolRun {
    int status = -1;
    std::string out;
};
ToolRun run_tool(const std::vector<std::string>& argv);

class DiskImage {
public:
    // A 1.44 MB floppy image: a FAT12 boot sector at its start, 512-byte clusters.
    static DiskImage floppy(const std::string& path);
    // A hard-disk image: an MBR whose first slot is a Linux partition (of
    // one sector, active when the FAT one is not) and whose second is a FAT
    // one of that type (06 FAT16, 0C FAT32) from LBA first (2048 in use
    // today), mb MiB long.
    static DiskImage hard_disk(const std::string& path, long first, long mb, int type, bool fat_active);
    // An image made elsewhere, its FAT volume at byte offset.
    static DiskImage on(const std::string& path, long long offset);

    const std::string& path() const { return path_; }
    std::string volume_arg() const;  // path@@offset, for mtools' -i
    long long offset() const { return offset_; }

    // A C: path, '/'-separated ("ZELKA/DOS.BAT"); folders are made.
    void put(const std::string& c_path, const std::string& bytes) const;
    bool exists(const std::string& c_path) const;
    std::string read(const std::string& c_path) const;
    std::string attributes(const std::string& c_path) const;  // mattrib's flags, e.g. "A R"
    long long free_bytes() const;
    // fsck.fat -n over the FAT volume alone: its exit status and report.
    ToolRun fsck(const std::string& scratch) const;

private:
    std::string path_;
    long long offset_ = 0;
};

#endif
