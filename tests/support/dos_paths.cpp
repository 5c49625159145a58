#include "dos_paths.h"

#include <vector>

namespace dospath {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The path's drive (its letter as typed, or the current one's) and its
// components below the root, each with the separator in front of it as
// typed: a relative path gets the current directory in front when on the
// current drive. "." goes, ".." takes the one before back. An empty
// component (a doubled separator) is kept unless skip_empty; false for a
// relative path on an invalid drive or a ".." above the root.
bool walk(const Drives& d, const std::string& path, bool skip_empty, char& letter,
          std::vector<std::string>& parts) {
    letter = static_cast<char>('A' + d.drive);
    std::string rest = path;
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        letter = path[0];
        rest = path.substr(2);
    }
    std::string all = rest;
    if (rest.empty() || !is_sep(rest[0])) {
        const int index = upper(letter) - 'A';
        if ((d.drives & (1u << index)) == 0) return false;
        letter = static_cast<char>('A' + index);
        all = "\\" + (index == d.drive ? d.cwd : std::string());
        if (!is_sep(all.back())) all += '\\';
        all += rest;
    }
    parts.clear();
    for (size_t at = 0; at < all.size();) {
        size_t next = at + 1;
        while (next < all.size() && !is_sep(all[next])) ++next;
        const std::string part = all.substr(at, next - at);
        if (part.substr(1) == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (part.substr(1) != "." && !(skip_empty && part.size() == 1)) {
            parts.push_back(part);
        }
        at = next;
    }
    return true;
}

}  // namespace

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = upper(c);
    return u;
}

bool fullpath(const Drives& d, const std::string& path, int maxlen, std::string& out) {
    char letter;
    std::vector<std::string> parts;
    if (!walk(d, path, false, letter, parts)) return false;
    std::string result = std::string(1, letter) + ":";
    for (const std::string& part : parts) result += part;
    if (result.size() > 2 && is_sep(result.back())) result.pop_back();
    if (result.size() == 2) result += '\\';
    if (static_cast<int>(result.size()) + 1 > maxlen) return false;
    out = result;
    return true;
}

bool resolve(const Drives& d, const std::string& path, std::string& key) {
    int index = d.drive;
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') index = upper(path[0]) - 'A';
    if ((d.drives & (1u << index)) == 0 || path.find_first_of("*?") != std::string::npos) return false;
    char letter;
    std::vector<std::string> parts;
    if (!walk(d, upper(path), true, letter, parts)) return false;
    key = std::string(1, upper(letter)) + ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].find_first_of("*?") != std::string::npos) return false;
        key += (i ? "\\" : "") + parts[i].substr(1);
    }
    return true;
}

std::string parent_of(const std::string& key) {
    size_t cut = key.rfind('\\');
    if (cut == std::string::npos || cut <= 2) return key.substr(0, 3);
    return key.substr(0, cut);
}

bool is_device_name(const std::string& key) {
    std::string name = key.substr(key.rfind('\\') + 1);
    name = name.substr(0, name.find('.'));
    static const char* const devices[] = {"NUL", "CON", "PRN", "AUX", "CLOCK$", "COM1", "COM2",
                                          "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
    for (const char* dev : devices) {
        if (name == dev) return true;
    }
    return false;
}

}  // namespace dospath
