#include "mbr.h"

#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

namespace zelka {
namespace host {

namespace {

const size_t SECTOR = 512;

uint16_t word_at(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t dword_at(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
bool power_of_two(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

// The allocation unit of a FAT boot sector, 0 when the sector is none.
uint32_t fat_cluster(const unsigned char* s) {
    const unsigned bps = word_at(s + 11), spc = s[13], fats = s[16];
    const bool jump = s[0] == 0xEB || s[0] == 0xE9;
    if (!jump || bps < 512 || bps > 4096 || !power_of_two(bps) || !power_of_two(spc)) return 0;
    if (word_at(s + 14) == 0 || fats == 0 || fats > 4) return 0;
    if (word_at(s + 19) == 0 && dword_at(s + 32) == 0) return 0;  // no sectors at all
    return static_cast<uint32_t>(bps) * spc;
}

bool fat_type(unsigned char type) {
    switch (type & 0xEF) {  // the hidden types (0x1x) as their visible ones
        case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E:
            return true;
        default:
            return false;
    }
}

bool read_sector(int fd, long long at, unsigned char* s) {
    ssize_t n;
    do {
        n = ::pread(fd, s, SECTOR, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(SECTOR);
}

}  // namespace

// Partitions are counted in 512-byte sectors.
bool find_volume(int fd, Volume* volume) {
    unsigned char s[SECTOR];
    if (!read_sector(fd, 0, s)) return false;
    volume->cluster = fat_cluster(s);
    if (volume->cluster != 0) {
        volume->offset = 0;
        return true;
    }
    if (s[510] != 0x55 || s[511] != 0xAA) return false;
    int chosen = -1;
    for (int i = 0; i < 4; ++i) {
        const unsigned char* e = s + 446 + 16 * i;
        if (!fat_type(e[4]) || dword_at(e + 8) == 0) continue;
        if (e[0] == 0x80) {
            chosen = i;
            break;
        }
        if (chosen < 0) chosen = i;
    }
    if (chosen < 0) return false;
    volume->offset = static_cast<long long>(dword_at(s + 446 + 16 * chosen + 8)) * 512;
    if (!read_sector(fd, volume->offset, s)) return false;
    volume->cluster = fat_cluster(s);
    return volume->cluster != 0;
}

}  // namespace host
}  // namespace zelka
