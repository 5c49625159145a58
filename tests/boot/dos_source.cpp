#include "dos_source.h"
#include "disk_image.h"

#include "test_files.h"

#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

using namespace testfiles;

namespace {

// What mkdisk.sh makes from FreeDOS's files: KERNEL.SYS and COMMAND.COM in
// the root, 4 KB clusters.
const long FREEDOS_CLUSTER = 8 * 512;
const char* const FREEDOS_FILES[] = {"KERNEL.SYS", "COMMAND.COM", "FAT12BOOT.BIN"};
// What mkdisk.sh leaves out of a copy of the user's disk: FreeDOS reads
// FDCONFIG.SYS, DR-DOS DCONFIG.SYS in place of CONFIG.SYS.
const char* const STARTUP_FILES[] = {"AUTOEXEC.BAT", "CONFIG.SYS", "FDCONFIG.SYS", "DCONFIG.SYS"};

unsigned byte_at(const std::string& s, size_t at) { return at < s.size() ? static_cast<unsigned char>(s[at]) : 0; }
unsigned word_at(const std::string& s, size_t at) { return byte_at(s, at) | byte_at(s, at + 1) << 8; }
unsigned long dword_at(const std::string& s, size_t at) {
    return word_at(s, at) | static_cast<unsigned long>(word_at(s, at + 2)) << 16;
}

bool fat_type(unsigned type) {
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C || type == 0x0E;
}

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

std::string env(const char* name) {
    const char* v = ::getenv(name);
    return v ? v : "";
}

std::string current_dir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? buf : ".";
}

std::string state_file(Emulator e) {
    const std::string dir = env("ZELKA_BOOT_STATE");
    if (dir.empty()) return "";
    const std::string source = user_boot_disk().empty() ? "freedos:" + env("ZELKA_FREEDOS") : "disk:" + user_boot_disk();
    char tag[32];
    snprintf(tag, sizeof tag, "%016zx", std::hash<std::string>()(source));
    return dir + "/" + emulator_name(e) + "-" + tag + ".txt";
}

}  // namespace

DiskLayout read_layout(const std::string& image) {
    DiskLayout l;
    std::ifstream in(image, std::ios::binary);
    std::string mbr(512, '\0');
    if (!in.read(&mbr[0], 512)) {
        l.problem = image + " cannot be read";
        return l;
    }
    in.seekg(0, std::ios::end);
    l.image_bytes = static_cast<long long>(in.tellg());
    if (word_at(mbr, 510) != 0xAA55) {
        l.problem = image + " has no MBR (no 55AA at its end)";
        return l;
    }
    unsigned long start = 0;
    for (int pass = 0; pass < 2 && start == 0; ++pass) {
        for (int i = 0; i < 4 && start == 0; ++i) {
            const size_t entry = 446 + 16 * i;
            bool active = byte_at(mbr, entry) == 0x80;
            if (fat_type(byte_at(mbr, entry + 4)) && (active || pass == 1)) start = dword_at(mbr, entry + 8);
        }
    }
    std::string boot(512, '\0');
    in.seekg(static_cast<std::streamoff>(start) * 512);
    if (start == 0 || !in.read(&boot[0], 512)) {
        l.problem = image + " has no FAT partition in its MBR";
        return l;
    }
    const unsigned sector_bytes = word_at(boot, 0x0B);
    l.partition_offset = static_cast<long>(start * 512);
    l.cluster_bytes = static_cast<long>(sector_bytes) * byte_at(boot, 0x0D);
    l.sectors = static_cast<int>(word_at(boot, 0x18));
    l.heads = static_cast<int>(word_at(boot, 0x1A));
    if (sector_bytes != 512 || l.cluster_bytes == 0 || l.sectors == 0 || l.heads == 0) {
        l.problem = image + ": the partition's boot sector has no DOS parameter block";
        return l;
    }
    l.cylinders = static_cast<long>(l.image_bytes / (512LL * l.heads * l.sectors));
    return l;
}

std::string user_boot_disk() { return env("ZELKA_BOOT_DISK"); }

std::string dos_missing() {
    const std::string disk = user_boot_disk();
    if (!disk.empty()) {
        DiskLayout l = read_layout(disk);
        const std::string relative = disk[0] == '/' ? "" : " (seen from " + current_dir() + ": give an absolute path)";
        if (!l.problem.empty()) return "boot tests skipped: ZELKA_BOOT_DISK: " + l.problem + relative;
        return "";
    }
    const std::string how =
        " KERNEL.SYS, COMMAND.COM and FAT12BOOT.BIN (bash scripts/freedos-files.sh FLOPPY.IMG DIR takes them out of "
        "a FreeDOS boot floppy), or ZELKA_BOOT_DISK to a bootable DOS hard-disk image";
    const std::string dir = env("ZELKA_FREEDOS");
    if (dir.empty()) return "boot tests skipped: set ZELKA_FREEDOS to a folder with FreeDOS's" + how;
    std::string missing;
    for (const char* f : FREEDOS_FILES) {
        if (!readable(dir + "/" + f)) missing += std::string(" ") + f;
    }
    // CTest runs each test in its build folder, not where ctest was started.
    const std::string relative = dir[0] == '/' ? "" : " (seen from " + current_dir() + ": give an absolute path)";
    if (!missing.empty())
        return "boot tests skipped: ZELKA_FREEDOS=" + dir + relative + " lacks" + missing + "; it needs FreeDOS's" + how;
    return "";
}

const std::vector<std::string>& dos_root_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        const std::string disk = user_boot_disk();
        if (disk.empty()) return std::vector<std::string>{"KERNEL.SYS", "COMMAND.COM"};
        DiskLayout l = read_layout(disk);
        if (!l.problem.empty()) return v;
        // IO.SYS, DOS: hidden and system files too.
        for (const std::string& name : DiskImage::on(disk, l.partition_offset).root_names()) {
            bool startup = false;
            for (const char* f : STARTUP_FILES) startup = startup || strcasecmp(name.c_str(), f) == 0;
            if (!startup) v.push_back(name);
        }
        return v;
    }();
    return names;
}

std::string boot_dos_name() {
    bool freedos = false, dr_dos = false;
    for (const std::string& name : dos_root_names()) {
        freedos = freedos || strcasecmp(name.c_str(), "KERNEL.SYS") == 0;
        dr_dos = dr_dos || strcasecmp(name.c_str(), "DRBIO.SYS") == 0;
    }
    return freedos ? "FreeDOS" : dr_dos ? "DR-DOS" : "MS-DOS";
}

long dos_cluster_bytes() {
    const std::string disk = user_boot_disk();
    return disk.empty() ? FREEDOS_CLUSTER : read_layout(disk).cluster_bytes;
}

std::string dos_start_problem(Emulator e) {
    const std::string file = state_file(e);
    return file.empty() ? "" : slurp(file);
}

void record_dos_start(Emulator e, const std::string& problem) {
    const std::string file = state_file(e);
    if (file.empty()) return;
    make_dirs(file.substr(0, file.rfind('/')));
    spit(file, problem);
}

std::string without_dos_break_echo(const std::string& output) {
    const std::string echo = "^C\r\n";
    const size_t at = output.find(echo);
    if (at == std::string::npos || output.find(echo, at + 1) != std::string::npos) return output;
    return output.substr(0, at) + output.substr(at + echo.size());
}
