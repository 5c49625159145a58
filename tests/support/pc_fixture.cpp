#include "pc_fixture.h"

#include "child.h"
#include "test_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef ZELKA_BINARY
#error "ZELKA_BINARY names the program under test"
#endif

TempPc::TempPc() {
    char tmpl[] = "/tmp/zelka-pc-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
    folder_ = tmpl;
    ::mkdir((folder_ + "/C").c_str(), 0777);
}

TempPc::~TempPc() { testfiles::remove_tree(folder_); }

std::string TempPc::host_path(const std::string& c_path) const { return folder_ + "/C/" + c_path; }

void TempPc::write(const std::string& c_path, const std::string& bytes) const {
    std::string path = host_path(c_path);
    for (size_t at = path.find('/', folder_.size() + 3); at != std::string::npos; at = path.find('/', at + 1)) {
        ::mkdir(path.substr(0, at).c_str(), 0777);
    }
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

bool TempPc::exists(const std::string& c_path) const {
    struct stat st;
    return ::lstat(host_path(c_path).c_str(), &st) == 0;
}

std::string read_host_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string export_records(const std::string& tmpdir) { return tmpdir + "/zelka-" + std::to_string(::getuid()); }

std::string export_leftovers(const std::string& tmpdir) {
    std::string found;
    if (DIR* d = ::opendir(export_records(tmpdir).c_str())) {
        while (struct dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") found += "record " + name + "\n";
        }
        ::closedir(d);
    }
    std::ifstream mounts("/proc/mounts");
    for (std::string line; std::getline(mounts, line);) {
        if (line.find(tmpdir + "/") != std::string::npos) found += "mount " + line + "\n";
    }
    if (DIR* d = ::opendir("/proc")) {
        while (struct dirent* e = ::readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            const std::string cmdline = read_host_file(std::string("/proc/") + e->d_name + "/cmdline");
            const std::string stat = read_host_file(std::string("/proc/") + e->d_name + "/stat");
            const bool zombie = stat.find(") Z ") != std::string::npos;
            if (!zombie && cmdline.find("qemu-storage-daemon") != std::string::npos &&
                cmdline.find(tmpdir + "/") != std::string::npos) {
                found += "daemon " + std::string(e->d_name) + "\n";
            }
        }
        ::closedir(d);
    }
    return found;
}

std::string TempPc::read(const std::string& c_path) const { return read_host_file(host_path(c_path)); }

int TempPc::reset_flag() const {
    struct stat st;
    std::string bda = folder_ + "/BDA.BIN";
    if (::stat(bda.c_str(), &st) != 0) return -1;
    std::string bytes = read_host_file(bda);
    if (bytes.size() != 256) return -2;
    return static_cast<unsigned char>(bytes[0x72]) | static_cast<unsigned char>(bytes[0x73]) << 8;
}

RunResult run_zelka(const TempPc& pc, const RunOptions& o) {
    const std::string out_path = pc.folder() + "/stdout.txt";
    const std::string err_path = pc.folder() + "/stderr.txt";
    const std::string in_path = pc.folder() + "/stdin.bin";
    {
        std::ofstream in(in_path, std::ios::binary);
        in << o.input;
    }
    int pipefd[2] = {-1, -1};
    if (o.stdout_pipe_closed) {
        if (::pipe2(pipefd, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        ::close(pipefd[0]);  // no reader at all: every write meets a closed pipe
    }
    child::Command s;
    s.argv = {ZELKA_BINARY};
    s.argv.insert(s.argv.end(), o.args.begin(), o.args.end());
    s.dir = pc.host_path(o.cwd);
    const int in = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
    s.in = in;
    std::vector<int> opened = {in};
    auto file = [&opened](const std::string& path, int flags) {
        opened.push_back(::open(path.c_str(), flags | O_CLOEXEC, 0666));
        return opened.back();
    };
    if (o.stdout_fd >= 0) {
        s.out = o.stdout_fd;
    } else if (o.stdout_pipe_closed) {
        s.out = pipefd[1];
    } else if (!o.stdout_path.empty()) {
        s.out = file(o.stdout_path, O_WRONLY);
    } else {
        s.out = file(out_path, O_WRONLY | O_CREAT | O_TRUNC);
    }
    if (o.stdout_fd >= 0) {
        s.err = o.stdout_fd;
    } else if (o.merged && o.stdout_path.empty() && !o.stdout_pipe_closed) {
        s.err = s.out;
    } else {
        s.err = file(err_path, O_WRONLY | O_CREAT | O_TRUNC);
    }
    if (o.close_stdout) s.out = child::CLOSED;
    s.clear_env = true;
    s.env = {{"ZELKA_PC", o.zelka_pc.empty() ? pc.folder() : o.zelka_pc}};
    s.env.insert(s.env.end(), o.env.begin(), o.env.end());
    if (o.bootdir != nullptr) s.env.push_back({"BOOTDIR", o.bootdir});
    const long size_limit = o.file_size_limit;
    s.in_child = [size_limit] {
        ::setsid();  // no controlling terminal: the screen is not ours to clear
        if (size_limit >= 0) {
            // Ignored, the signal turns into a failed write (EFBIG), as a full disk would.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {static_cast<rlim_t>(size_limit), static_cast<rlim_t>(size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    };
    const pid_t pid = child::start(s);
    for (int fd : opened) ::close(fd);
    if (o.stdout_pipe_closed) ::close(pipefd[1]);
    if (pid < 0) throw std::runtime_error("fork");
    if (o.while_running) o.while_running(pid);
    RunResult r;
    r.status = child::wait(pid);
    if (o.merged) {
        r.output = read_host_file(out_path);
    } else {
        r.out = read_host_file(out_path);
        r.err = read_host_file(err_path);
    }
    return r;
}
