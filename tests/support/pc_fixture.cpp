#include "pc_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

TempPc::~TempPc() {
    std::string cmd = "rm -rf '" + folder_ + "'";
    if (::system(cmd.c_str()) != 0) {
    }
}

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
        if (::pipe(pipefd) != 0) throw std::runtime_error("pipe");
        ::close(pipefd[0]);  // no reader at all: every write meets a closed pipe
    }

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::setsid();  // no controlling terminal: the screen is not ours to clear
        int in = ::open(in_path.c_str(), O_RDONLY);
        ::dup2(in, 0);
        int out;
        if (o.stdout_fd >= 0) {
            out = o.stdout_fd;
        } else if (o.stdout_pipe_closed) {
            out = pipefd[1];
        } else if (!o.stdout_path.empty()) {
            out = ::open(o.stdout_path.c_str(), O_WRONLY);
        } else {
            out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        }
        ::dup2(out, 1);
        int err;
        if (o.stdout_fd >= 0) {
            err = o.stdout_fd;
        } else if (o.merged && o.stdout_path.empty() && !o.stdout_pipe_closed) {
            err = out;
        } else {
            err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        }
        ::dup2(err, 2);
        if (o.close_stdout) ::close(1);
        if (o.file_size_limit >= 0) {
            // Ignored, the signal turns into a failed write (EFBIG), as a full disk would.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {static_cast<rlim_t>(o.file_size_limit), static_cast<rlim_t>(o.file_size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::string dir = pc.host_path(o.cwd);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::clearenv();
        ::setenv("ZELKA_PC", o.zelka_pc.empty() ? pc.folder().c_str() : o.zelka_pc.c_str(), 1);
        for (const auto& v : o.env) ::setenv(v.first.c_str(), v.second.c_str(), 1);
        if (o.bootdir != nullptr) ::setenv("BOOTDIR", o.bootdir, 1);
        std::vector<char*> argv;
        std::string program = ZELKA_BINARY;
        argv.push_back(&program[0]);
        std::vector<std::string> args = o.args;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (o.stdout_pipe_closed) ::close(pipefd[1]);
    if (o.while_running) o.while_running(pid);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    RunResult r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (o.merged) {
        r.output = read_host_file(out_path);
    } else {
        r.out = read_host_file(out_path);
        r.err = read_host_file(err_path);
    }
    return r;
}
