// Where the boot disks' DOS comes from: a bootable hard-disk image of the
// user's (ZELKA_BOOT_DISK), which every boot works on a copy of, or FreeDOS's
// KERNEL.SYS, COMMAND.COM and FAT12 boot sector in a folder (ZELKA_FREEDOS),
// which mkdisk.sh installs on a disk of its own.
#ifndef ZELKA_TESTS_DOS_SOURCE_H
#define ZELKA_TESTS_DOS_SOURCE_H

#include <string>
#include <vector>

#include "boot_harness.h"

// A hard-disk image as DOS sees it: its DOS partition (the active FAT entry
// of the MBR, else the first FAT one) and the geometry its boot sector uses.
struct DiskLayout {
    long partition_offset = -1;  // in bytes from the image's start
    int heads = 0;
    int sectors = 0;             // a track
    long cylinders = 0;          // image size over heads x sectors
    long cluster_bytes = 0;
    long long image_bytes = 0;
    std::string problem;         // "" when the image has such a partition
};
DiskLayout read_layout(const std::string& image);

// "" when the boot tests have a DOS, else one line that says how to provide one.
std::string dos_missing();
// ZELKA_BOOT_DISK, or "" when the suite makes FreeDOS disks.
std::string user_boot_disk();
// The names in C:\ that belong to the DOS (the user's disk's root but its
// startup files, which mkdisk.sh leaves out): no case touches them.
const std::vector<std::string>& dos_root_names();
// The DOS the disks boot, as RunCase::dos names it and as ZELKA tells the
// DOS of a disk image: "FreeDOS" with KERNEL.SYS in C:\, "DR-DOS" with
// DRBIO.SYS, else "MS-DOS" (IO.SYS, or IBMBIO.COM as PC DOS and the DR-DOS
// family before 7.02 have it).
std::string boot_dos_name();
// The cluster size of the disks the tests boot.
long dos_cluster_bytes();

// MS-DOS, seeing a break, writes "^C" and CR LF to standard output before it
// calls int 23h: with the output in a file, the echo lands there, between
// two of the program's writes. The output without that one echo; as it is
// when it holds no such echo, or more than one.
std::string without_dos_break_echo(const std::string& output);

// What boot.<emulator>.dos_starts found, kept in the folder ZELKA_BOOT_STATE
// names (one file per emulator and DOS): "" when the DOS started there, or
// when that was not tried; else why not, with the boot screen.
std::string dos_start_problem(Emulator e);
void record_dos_start(Emulator e, const std::string& problem);

#endif
