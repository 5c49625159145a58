#include "disk_image.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// A command with mtools' settings for images (see mtools()).
child::Command mtools_command(const std::vector<std::string>& argv, bool dos_names) {
    child::Command s;
    s.argv = argv;
    s.env = {{"MTOOLS_SKIP_CHECK", "1"}, {"MTOOLSRC", "/dev/null"}};
    if (dos_names) s.env.push_back({"MTOOLS_NO_VFAT", "1"});
    return s;
}

void must(const std::vector<std::string>& argv) {
    child::Ran r = mtools(argv);
    if (r.status != 0) throw std::runtime_error(argv[0] + " failed: " + std::to_string(r.status));
}

std::string temp_file(const std::string& bytes) {
    char tmpl[] = "/tmp/zelka-image-file-XXXXXX";
    int fd = ::mkstemp(tmpl);
    if (fd < 0) throw std::runtime_error("mkstemp");
    ::close(fd);
    std::ofstream(tmpl, std::ios::binary) << bytes;
    return tmpl;
}

void le32(std::string& s, size_t at, unsigned long v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

void write_mbr(const std::string& path, const std::string& mbr) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.write(mbr.data(), 512);
}

}  // namespace

child::Ran mtools(const std::vector<std::string>& argv, bool dos_names) {
    return child::run(mtools_command(argv, dos_names));
}

DiskImage DiskImage::floppy(const std::string& path, const std::string& label, const std::string& boot_sector) {
    DiskImage d;
    d.path_ = path;
    ::unlink(path.c_str());
    must({"truncate", "-s", "1474560", path});
    std::vector<std::string> format = {"mformat", "-i", path, "-f", "1440"};
    if (!label.empty()) format.insert(format.end(), {"-v", label});
    if (!boot_sector.empty()) format.insert(format.end(), {"-B", boot_sector});
    format.push_back("::");
    must(format);
    return d;
}

DiskImage DiskImage::hard_disk(const std::string& path, long first, long mb, int type, bool fat_active) {
    const Partition linux_one = {1, 1, 0x83, !fat_active};
    const Partition fat = {static_cast<unsigned long>(first), static_cast<unsigned long>(mb) * 2048, type, fat_active};
    return hard_disk(path, {linux_one, fat}).at(0);
}

std::vector<DiskImage> DiskImage::hard_disk(const std::string& path, const std::vector<Partition>& partitions) {
    unsigned long end = 0;
    for (const Partition& p : partitions) end = std::max(end, p.first + p.sectors);
    ::unlink(path.c_str());
    must({"truncate", "-s", std::to_string(static_cast<long long>(end) * 512), path});
    std::string mbr(512, '\0');
    for (size_t i = 0; i < partitions.size(); ++i) {
        const size_t slot = 446 + 16 * i;
        mbr[slot] = static_cast<char>(partitions[i].active ? 0x80 : 0);
        mbr[slot + 4] = static_cast<char>(partitions[i].type);
        le32(mbr, slot + 8, partitions[i].first);
        le32(mbr, slot + 12, partitions[i].sectors);
    }
    mbr[510] = 0x55;
    mbr[511] = static_cast<char>(0xAA);
    write_mbr(path, mbr);
    std::vector<DiskImage> volumes;
    for (const Partition& p : partitions) {
        if (p.type == 0x83) continue;
        DiskImage d = on(path, static_cast<long long>(p.first) * 512);
        std::vector<std::string> format = {"mformat", "-i", d.volume_arg(), "-T", std::to_string(p.sectors),
                                           "-h", "16", "-s", "63", "-H", std::to_string(p.first)};
        if (p.type == 0x0B || p.type == 0x0C) {
            format.push_back("-F");
        } else {
            // 2 KiB clusters: thousands of them, so FAT16.
            format.insert(format.end(), {"-c", "4"});
        }
        format.push_back("::");
        must(format);
        volumes.push_back(d);
    }
    return volumes;
}

DiskImage DiskImage::dos_hard_disk(const std::string& path, int cylinders, int heads, int sectors) {
    DiskImage d;
    d.path_ = path;
    d.offset_ = static_cast<long long>(sectors) * 512;
    const long total = static_cast<long>(cylinders) * heads * sectors;
    std::string mbr(512, '\0');
    const int last = cylinders - 1;
    const unsigned char entry[8] = {0x80, 1, 1, 0, 0x01, static_cast<unsigned char>(heads - 1),
                                    static_cast<unsigned char>(sectors | (last >> 8) << 6),
                                    static_cast<unsigned char>(last & 0xFF)};
    for (int k = 0; k < 8; ++k) mbr[0x1BE + k] = static_cast<char>(entry[k]);
    le32(mbr, 0x1BE + 8, static_cast<unsigned long>(sectors));
    le32(mbr, 0x1BE + 12, static_cast<unsigned long>(total - sectors));
    mbr[510] = 0x55;
    mbr[511] = static_cast<char>(0xAA);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(mbr.data(), 512);
    d.made_ = ::truncate(path.c_str(), total * 512) == 0 &&
              mtools({"mformat", "-i", d.volume_arg(), "-t", std::to_string(cylinders), "-h", std::to_string(heads), "-s",
                      std::to_string(sectors), "-H", std::to_string(sectors), "::"})
                      .status == 0;
    return d;
}

DiskImage DiskImage::on(const std::string& path, long long offset) {
    DiskImage d;
    d.path_ = path;
    d.offset_ = offset;
    return d;
}

std::string DiskImage::volume_arg() const { return path_ + "@@" + std::to_string(offset_); }

child::Ran DiskImage::tool(std::vector<std::string> argv) const {
    argv.insert(argv.begin() + 1, {"-i", volume_arg()});
    return mtools(argv, dos_names_);
}

void DiskImage::put(const std::string& c_path, const std::string& bytes) const {
    for (size_t at = c_path.find('/'); at != std::string::npos; at = c_path.find('/', at + 1)) {
        make_dir(c_path.substr(0, at));  // may be there already
    }
    std::string tmp = temp_file(bytes);
    const bool ok = put_file(tmp, c_path);
    ::unlink(tmp.c_str());
    if (!ok) throw std::runtime_error("mcopy into the image failed: " + c_path);
}

bool DiskImage::put_file(const std::string& host_path, const std::string& c_path) const {
    return tool({"mcopy", "-o", host_path, "::/" + c_path}).status == 0;
}

bool DiskImage::put_tree(const std::string& host_folder) const {
    child::Command s = mtools_command(
        {"sh", "-c", "for f in * ; do [ -e \"$f\" ] || continue; mcopy -s -i \"$0\" \"$f\" ::/ || exit 1; done",
         volume_arg()},
        dos_names_);
    s.dir = host_folder;
    return child::run(s).status == 0;
}

bool DiskImage::make_dir(const std::string& c_path) const { return tool({"mmd", "::/" + c_path}).status == 0; }

bool DiskImage::exists(const std::string& c_path) const { return tool({"mdir", "-a", "::/" + c_path}).status == 0; }

std::string DiskImage::read(const std::string& c_path) const {
    child::Ran r = tool({"mtype", "::/" + c_path});  // bytes as they are; a folder fails
    return r.status == 0 ? r.out : "<missing>";
}

std::string DiskImage::attributes(const std::string& c_path) const {
    child::Ran r = tool({"mattrib", "::/" + c_path});
    size_t at = r.out.find("::");
    std::string flags;
    for (size_t i = 0; i < at && at != std::string::npos; ++i) {
        if (r.out[i] != ' ') flags += r.out[i];
    }
    return flags;
}

bool DiskImage::set_attributes(const std::string& switches, const std::string& c_path) const {
    std::vector<std::string> argv = {"mattrib"};
    std::istringstream words(switches);
    std::string w;
    while (words >> w) argv.push_back(w);
    argv.push_back("::/" + c_path);
    return tool(argv).status == 0;
}

std::vector<std::string> DiskImage::root_names() const {
    std::vector<std::string> names;
    std::istringstream lines(tool({"mdir", "-a", "-b", "::/"}).out);
    std::string name;
    while (std::getline(lines, name)) {
        if (name.compare(0, 3, "::/") != 0) continue;
        name = name.substr(3);
        if (!name.empty() && name.back() == '/') name.pop_back();
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

bool DiskImage::extract(const std::string& host_folder, std::string* problem) const {
    if (root_names().empty()) return true;  // nothing for mcopy's wildcard to match
    child::Ran r = tool({"mcopy", "-s", "-n", "-m", "::*", host_folder + "/"});
    if (r.status != 0 && problem) *problem = "cannot read the files back from " + volume_arg();
    return r.status == 0;
}

long long DiskImage::free_bytes() const {
    child::Ran r = tool({"mdir", "-a", "::/"});
    size_t mark = r.out.rfind(" bytes free");
    if (mark == std::string::npos) return -1;
    size_t start = r.out.rfind('\n', mark);
    std::string digits;
    for (size_t i = start + 1; i < mark; ++i) {
        if (r.out[i] >= '0' && r.out[i] <= '9') digits += r.out[i];
    }
    return std::stoll(digits);
}

child::Ran DiskImage::fsck(const std::string& scratch) const {
    // fsck.fat reads a volume from its first byte: the partition alone, copied out.
    std::ifstream in(path_, std::ios::binary);
    in.seekg(offset_);
    {
        std::ofstream out(scratch, std::ios::binary);
        out << in.rdbuf();
    }
    child::Ran r;
    for (const char* fsck : {"fsck.fat", "/usr/sbin/fsck.fat", "/sbin/fsck.fat"}) {
        r = mtools({fsck, "-n", scratch});
        if (r.status != 127) break;
    }
    ::unlink(scratch.c_str());
    return r;
}
