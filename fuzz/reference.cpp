#include "reference.h"

#include <limits.h>
#include <stdlib.h>

#include "cases.h"
#include "fuzz_platform.h"

namespace ref {

const size_t TEXT_MAX = 254;
const size_t NAME_MAX_LEN = 8;
const int FULLPATH_LIMIT = 80;

bool is_white(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

std::string trim_lead(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && is_white(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::string trim_trail(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && is_white(static_cast<unsigned char>(s[n - 1]))) --n;
    return s.substr(0, n);
}

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return u;
}

int32_t delay(const std::string& text) {
    long long v = strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

static bool is_sep(char c) { return c == '\\' || c == '/'; }
static bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool fullpath(const std::string& path, int maxlen, std::string& out) {
    const fuzzpc::Pc& pc = fuzzpc::pc();
    char drive = static_cast<char>('A' + pc.drive);
    std::string rest = path;
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        drive = path[0];
        rest = path.substr(2);
    }
    std::string full;
    if (!rest.empty() && is_sep(rest[0])) {
        full = std::string(1, drive) + ":" + rest;
    } else {
        int index = (drive >= 'a' ? drive - 'a' : drive - 'A');
        if ((pc.drives & (1u << index)) == 0) return false;
        full = std::string(1, static_cast<char>('A' + index)) + ":\\" + (index == pc.drive ? pc.cwd : "");
        if (!is_sep(full.back())) full += '\\';
        full += rest;
    }
    // Each component with the separator in front of it.
    std::vector<std::string> kept;
    for (size_t at = 2; at < full.size();) {
        size_t next = at + 1;
        while (next < full.size() && !is_sep(full[next])) ++next;
        std::string part = full.substr(at, next - at);
        if (part.substr(1) == "..") {
            if (kept.empty()) return false;
            kept.pop_back();
        } else if (part.substr(1) != ".") {
            kept.push_back(part);
        }
        at = next;
    }
    std::string result = full.substr(0, 2);
    for (const std::string& part : kept) result += part;
    if (result.size() > 2 && is_sep(result.back())) result.pop_back();
    if (result.size() == 2) result += '\\';
    if (static_cast<int>(result.size()) + 1 > maxlen) return false;
    out = result;
    return true;
}

bool read_args(const std::vector<std::string>& args, Settings& s, std::string& err) {
    for (const std::string& arg : args) {
        bool whole = arg.size() <= TEXT_MAX;
        std::string a = upper(trim_lead(trim_trail(arg.substr(0, TEXT_MAX))));
        if (a.empty() || a[0] != '/') {
            if (!whole || a.size() > NAME_MAX_LEN) {
                err = expect::crlf(expect::name_error(a));
                return false;
            }
            s.name = a;
            continue;
        }
        std::string dir;
        if (!whole) {
            err = expect::crlf(expect::command_error(a));
            return false;
        } else if (a == "/WARM") {
            s.type = 2;
        } else if (a == "/COLD") {
            s.type = 1;
        } else if (a == "/NOBOOT") {
            s.type = 0;
        } else if (a.compare(0, 9, "/BOOTDIR=") == 0) {
            if (!fullpath(a.substr(9), FULLPATH_LIMIT, dir)) {
                err = expect::crlf(expect::directory_error(a));
                return false;
            }
            s.dir = dir;
        } else if (a.compare(0, 7, "/DELAY=") == 0) {
            s.delay = delay(a.substr(7));
        } else if (a == "/PROMPT") {
            s.prompt = true;
        } else {
            err = expect::crlf(expect::command_error(a));
            return false;
        }
    }
    return true;
}

std::string read_env(bool set, const std::string& value) {
    if (!set) return "C:\\ZELKA";
    const std::string text = value.substr(0, value.find('\0'));
    // Too long to hold: kept cut and unresolved, at full length, so no path fits.
    if (text.size() > TEXT_MAX) return upper(text.substr(0, TEXT_MAX));
    std::string v = upper(trim_lead(trim_trail(text)));
    std::string dir;
    return fullpath(v, FULLPATH_LIMIT, dir) ? dir : v;
}

}  // namespace ref
