#include "test_files.h"

#include "child.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace testfiles {

double now_s() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

std::string slurp(const std::string& path, bool* found) {
    std::ifstream in(path, std::ios::binary);
    if (found) *found = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

void make_dirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0777);
    }
}

void remove_tree(const std::string& path) {
    // A symbolic link goes, never what it leads to.
    struct stat st;
    const bool folder = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    DIR* d = folder ? ::opendir(path.c_str()) : nullptr;
    if (d != nullptr) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            remove_tree(path + "/" + name);
        }
        ::closedir(d);
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

std::string find_ignoring_case(const std::string& folder, const std::string& path) {
    std::string at = folder;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        DIR* d = ::opendir(at.c_str());
        if (d == nullptr) return "";
        std::string match;
        while (dirent* e = ::readdir(d)) {
            if (::strcasecmp(e->d_name, part.c_str()) == 0) match = e->d_name;
        }
        ::closedir(d);
        if (match.empty()) return "";
        at += "/" + match;
    }
    return at;
}

std::string command_output(const std::string& command, bool* ok) {
    const child::Ran r = child::shell(command);
    if (ok) *ok = r.status == 0;
    return r.out;
}

std::string find_on_path(const std::string& program) {
    const char* path = ::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string at = (dir.empty() ? "." : dir) + "/" + program;
        struct stat st;
        if (::stat(at.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(at.c_str(), X_OK) == 0) return at;
    }
    return "";
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& log, const std::string& dir,
            const std::vector<std::pair<std::string, std::string>>& env) {
    child::Command s;
    s.argv = argv;
    s.dir = dir;
    s.env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    s.env.insert(s.env.end(), env.begin(), env.end());
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) return -1;
    s.out = s.err = out;
    const pid_t pid = child::start(s);
    ::close(out);
    return pid;
}

}  // namespace testfiles
