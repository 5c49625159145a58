#include "pcfolder.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace zelka {
namespace host {

std::string pc_folder() {
    const char* pc = ::getenv("ZELKA_PC");
    if (pc != nullptr && *pc != 0) return pc;
    const char* home = ::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.zelka-pc";
}

static bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool drive_folder(int drive, std::string& folder) {
    if (drive < 0 || drive >= 26) return false;
    const std::string pc = pc_folder();
    const char letters[2] = {static_cast<char>('A' + drive), static_cast<char>('a' + drive)};
    for (char letter : letters) {
        std::string candidate = pc + "/" + letter;
        if (is_folder(candidate)) {
            folder = candidate;
            return true;
        }
    }
    return false;
}

static std::string real(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

static Position find_position() {
    Position pos = {2, ""};  // C:\ unless the working directory lies on a drive
    char cwdbuf[PATH_MAX];
    if (::getcwd(cwdbuf, sizeof cwdbuf) == nullptr) return pos;
    const std::string cwd = real(cwdbuf);
    const std::string pc = real(pc_folder());
    if (cwd.empty() || pc.empty()) return pos;
    for (int drive = 0; drive < 26; ++drive) {
        std::string folder;
        if (!drive_folder(drive, folder)) continue;
        const std::string root = real(folder);
        if (root.empty()) continue;
        if (cwd == root || (cwd.compare(0, root.size(), root) == 0 && cwd[root.size()] == '/')) {
            pos.drive = drive;
            pos.dir.clear();
            for (size_t i = root.size() + 1; i < cwd.size(); ++i) {
                char c = cwd[i];
                if (c == '/') c = '\\';
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                pos.dir += c;
            }
            return pos;
        }
    }
    return pos;
}

const Position& current_position() {
    static const Position pos = find_position();
    return pos;
}

static void split(const std::string& text, std::vector<std::string>& parts) {
    std::string part;
    for (char c : text) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
}

// The entry of `folder` named `name` without regard to case; the exact name wins.
static std::string match_entry(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return name;
    std::string found = name;
    bool exact = false, any = false;
    while (dirent* e = ::readdir(dir)) {
        if (name == e->d_name) {
            exact = true;
            break;
        }
        if (!any && ::strcasecmp(name.c_str(), e->d_name) == 0) {
            found = e->d_name;
            any = true;
        }
    }
    ::closedir(dir);
    return exact ? name : found;
}

bool map_dos_path(const char* dospath, std::string& hostpath) {
    const Position& pos = current_position();
    int drive = pos.drive;
    const char* rest = dospath;
    char c0 = dospath[0];
    if (((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z')) && dospath[1] == ':') {
        drive = (c0 >= 'a') ? c0 - 'a' : c0 - 'A';
        rest = dospath + 2;
    }
    std::string folder;
    if (!drive_folder(drive, folder)) return false;

    std::vector<std::string> parts;
    if (rest[0] != '\\' && rest[0] != '/' && drive == pos.drive) split(pos.dir, parts);
    split(rest, parts);

    std::vector<std::string> resolved;
    for (const std::string& part : parts) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (resolved.empty()) return false;  // never outside the drive folder
            resolved.pop_back();
            continue;
        }
        resolved.push_back(part);
    }
    hostpath = folder;
    for (const std::string& part : resolved) hostpath += "/" + match_entry(hostpath, part);
    return true;
}

}  // namespace host
}  // namespace zelka
