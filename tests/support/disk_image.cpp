#include "disk_image.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

ToolRun run_tool(const std::vector<std::string>& argv) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) throw std::runtime_error("pipe");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(pipefd[1], 1);
        ::dup2(null, 2);
        ::close(pipefd[0]);
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
        ::setenv("MTOOLSRC", "/dev/null", 1);
        std::vector<char*> args;
        std::vector<std::string> copy = argv;
        for (std::string& a : copy) args.push_back(&a[0]);
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    ToolRun r;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

namespace {

void must(const std::vector<std::string>& argv) {
    ToolRun r = run_tool(argv);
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

}  // namespace

DiskImage DiskImage::floppy(const std::string& path) {
    DiskImage d;
    d.path_ = path;
    must({"truncate", "-s", "1474560", path});
    must({"mformat", "-i", path, "-f", "1440", "::"});
    return d;
}

DiskImage DiskImage::hard_disk(const std::string& path, long first, long mb, int type, bool fat_active) {
    DiskImage d;
    d.path_ = path;
    d.offset_ = static_cast<long long>(first) * 512;
    const unsigned long sectors = static_cast<unsigned long>(mb) * 2048;
    must({"truncate", "-s", std::to_string(d.offset_ + static_cast<long long>(sectors) * 512), path});
    std::string mbr(512, '\0');
    mbr[446] = static_cast<char>(fat_active ? 0 : 0x80);
    mbr[446 + 4] = static_cast<char>(0x83);
    le32(mbr, 446 + 8, 1);
    le32(mbr, 446 + 12, 1);
    mbr[462] = static_cast<char>(fat_active ? 0x80 : 0);
    mbr[462 + 4] = static_cast<char>(type);
    le32(mbr, 462 + 8, static_cast<unsigned long>(first));
    le32(mbr, 462 + 12, sectors);
    mbr[510] = 0x55;
    mbr[511] = static_cast<char>(0xAA);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.write(mbr.data(), 512);
    }
    std::vector<std::string> format = {"mformat", "-i", d.volume_arg(), "-T", std::to_string(sectors), "-h", "16", "-s", "63",
                                       "-H", std::to_string(first)};
    if (type == 0x0B || type == 0x0C) {
        format.push_back("-F");
    } else {
        // 2 KiB clusters: thousands of them, so FAT16.
        format.insert(format.end(), {"-c", "4"});
    }
    format.push_back("::");
    must(format);
    return d;
}

DiskImage DiskImage::on(const std::string& path, long long offset) {
    DiskImage d;
    d.path_ = path;
    d.offset_ = offset;
    return d;
}

std::string DiskImage::volume_arg() const { return path_ + "@@" + std::to_string(offset_); }

void DiskImage::put(const std::string& c_path, const std::string& bytes) const {
    for (size_t at = c_path.find('/'); at != std::string::npos; at = c_path.find('/', at + 1)) {
        run_tool({"mmd", "-i", volume_arg(), "::/" + c_path.substr(0, at)});  // may be there already
    }
    std::string tmp = temp_file(bytes);
    ToolRun r = run_tool({"mcopy", "-o", "-i", volume_arg(), tmp, "::/" + c_path});
    ::unlink(tmp.c_str());
    if (r.status != 0) throw std::runtime_error("mcopy into the image failed: " + c_path);
}

bool DiskImage::exists(const std::string& c_path) const {
    return run_tool({"mdir", "-a", "-i", volume_arg(), "::/" + c_path}).status == 0;
}

std::string DiskImage::read(const std::string& c_path) const {
    ToolRun r = run_tool({"mtype", "-i", volume_arg(), "::/" + c_path});  // bytes as they are; a folder fails
    return r.status == 0 ? r.out : "<missing>";
}

std::string DiskImage::attributes(const std::string& c_path) const {
    ToolRun r = run_tool({"mattrib", "-i", volume_arg(), "::/" + c_path});
    size_t at = r.out.find("::");
    std::string flags;
    for (size_t i = 0; i < at && at != std::string::npos; ++i) {
        if (r.out[i] != ' ') flags += r.out[i];
    }
    return flags;
}

long long DiskImage::free_bytes() const {
    ToolRun r = run_tool({"mdir", "-a", "-i", volume_arg(), "::/"});
    size_t mark = r.out.rfind(" bytes free");
    if (mark == std::string::npos) return -1;
    size_t start = r.out.rfind('\n', mark);
    std::string digits;
    for (size_t i = start + 1; i < mark; ++i) {
        if (r.out[i] >= '0' && r.out[i] <= '9') digits += r.out[i];
    }
    return std::stoll(digits);
}

ToolRun DiskImage::fsck(const std::string& scratch) const {
    // fsck.fat reads a volume from its first byte: the partition alone, copied out.
    std::ifstream in(path_, std::ios::binary);
    in.seekg(offset_);
    {
        std::ofstream out(scratch, std::ios::binary);
        out << in.rdbuf();
    }
    ToolRun r;
    for (const char* fsck : {"fsck.fat", "/usr/sbin/fsck.fat", "/sbin/fsck.fat"}) {
        r = run_tool({fsck, "-n", scratch});
        if (r.status != 127) break;
    }
    ::unlink(scratch.c_str());
    return r;
}
