#include "run_model.h"

namespace runpc {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool more() const { return at < size; }
    unsigned byte() { return at < size ? data[at++] : 0; }
    uint32_t number(int bytes) {
        uint32_t n = 0;
        for (int i = 0; i < bytes; ++i) n |= static_cast<uint32_t>(byte()) << (8 * i);
        return n;
    }
    std::string text() {
        std::string t;
        while (at < size && data[at] != 0) t += static_cast<char>(data[at++]);
        if (at < size) ++at;
        return t;
    }
};

std::string root_of(int drive) { return std::string(1, static_cast<char>('A' + drive)) + ":\\"; }

// Makes the directories above key; false when a file is in the way.
bool make_parents(Pc& pc, const std::string& key) {
    std::string parent = parent_of(key);
    if (parent.size() <= 3) return true;
    auto it = pc.nodes.find(parent);
    if (it != pc.nodes.end()) return it->second.kind == DIR_NODE;
    if (!make_parents(pc, parent)) return false;
    pc.nodes[parent].kind = DIR_NODE;
    return true;
}

bool is_startup_file(const std::string& key) { return key == "C:\\AUTOEXEC.BAT" || key == "C:\\CONFIG.SYS"; }

void add_file(Pc& pc, unsigned kind, uint32_t size, unsigned seed, const std::string& path) {
    std::string key;
    if (!resolve(pc, path, key) || key.size() <= 3 || pc.nodes.count(key) != 0) return;
    if (!make_parents(pc, key)) return;
    Node n;
    switch (kind % 4) {
        case 1: n.kind = DIR_NODE; break;
        // A startup file is never a device: DOS names none of them so.
        case 2: n.kind = is_startup_file(key) ? FILE_NODE : DEVICE_NODE; break;
        case 3: n.read_only = true; break;
        default: break;
    }
    if (n.kind == FILE_NODE) n.bytes = file_bytes(size % (MAX_FILE + 1), seed);
    pc.nodes[key] = n;
}

}  // namespace

std::string file_bytes(size_t size, unsigned seed) {
    static const char special[] = {'\r', '\n', 0x1A, 0x00, static_cast<char>(0xFF)};
    std::string s(size, 0);
    unsigned x = seed * 2654435761u + 7;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        unsigned r = (x >> 16) & 0xFF;
        s[i] = r < 40 ? special[r % 5] : static_cast<char>(' ' + r % 95);
    }
    return s;
}

std::string parent_of(const std::string& key) {
    size_t cut = key.rfind('\\');
    if (cut == std::string::npos || cut <= 2) return key.substr(0, 3);
    return key.substr(0, cut);
}

bool is_directory(const std::map<std::string, Node>& nodes, const std::string& key) {
    if (key.size() == 3) return true;  // a root of an existing drive
    auto it = nodes.find(key);
    return it != nodes.end() && it->second.kind == DIR_NODE;
}

bool is_device_name(const std::string& key) {
    std::string name = key.substr(key.rfind('\\') + 1);
    name = name.substr(0, name.find('.'));
    static const char* const devices[] = {"NUL", "CON", "PRN", "AUX", "CLOCK$", "COM1", "COM2",
                                          "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
    for (const char* d : devices) {
        if (name == d) return true;
    }
    return false;
}

bool resolve(const Pc& pc, const std::string& path, std::string& key) {
    int drive = pc.drive;
    std::string rest = path;
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        drive = upper(path[0]) - 'A';
        rest = path.substr(2);
    }
    if ((pc.drives & (1u << drive)) == 0) return false;
    std::vector<std::string> parts;
    std::string all = (!rest.empty() && is_sep(rest[0])) || drive != pc.drive ? rest : pc.cwd + "\\" + rest;
    std::string part;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && !is_sep(all[i])) {
            part += upper(all[i]);
            continue;
        }
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            if (part.find_first_of("*?") != std::string::npos) return false;
            parts.push_back(part);
        }
        part.clear();
    }
    key = root_of(drive);
    for (size_t i = 0; i < parts.size(); ++i) key += (i ? "\\" : "") + parts[i];
    return true;
}

Pc decode(const uint8_t* data, size_t size) {
    Pc pc;
    Reader r{data, size};
    // Files and faults name paths against the final drive and directory.
    struct Later {
        char tag;
        unsigned kind;
        uint32_t number;
        unsigned seed;
        std::string path;
    };
    std::vector<Later> later;
    while (r.more()) {
        char tag = static_cast<char>(r.byte());
        switch (tag) {
            case 'A': pc.args.push_back(r.text()); break;
            case 'E':
                pc.has_bootdir = true;
                pc.bootdir = r.text();
                break;
            case 'D': {
                pc.drive = static_cast<int>(r.byte() % 26);
                std::string cwd;
                for (char c : r.text()) cwd += upper(c == '/' ? '\\' : c);
                while (!cwd.empty() && is_sep(cwd.back())) cwd.pop_back();
                while (!cwd.empty() && is_sep(cwd.front())) cwd.erase(0, 1);
                pc.cwd = cwd.substr(0, 64);
                break;
            }
            case 'V': pc.drives |= (r.byte() & 0xFFu) << 3; break;
            case 'O': pc.stdout_is_device = true; break;
            case 'F': {
                Later l{tag, r.byte(), r.number(3), r.byte(), ""};
                l.path = r.text();
                later.push_back(l);
                break;
            }
            case 'X': {
                Later l{tag, r.byte(), r.number(3), 0, ""};
                l.path = r.text();
                later.push_back(l);
                break;
            }
            case 'K': {
                unsigned n = r.byte();
                for (unsigned i = 0; i < n && r.more(); ++i) pc.keys.push_back(static_cast<int>(r.byte()));
                break;
            }
            case 'R': {
                int drive = static_cast<int>(r.byte() % 26);
                pc.room[drive] = r.number(3);
                break;
            }
            case 'H': pc.dos = static_cast<int>(r.byte() % DOS_KINDS); break;
            case 'B': pc.break_at_call = static_cast<long>(r.number(2)); break;
            case 'C':
                pc.cut_delay = static_cast<int>(r.byte());
                pc.cut_after_ms = r.number(2);
                break;
            default: break;
        }
    }
    pc.drives |= 1u << 2;
    pc.drives |= 1u << pc.drive;
    // The current directory exists.
    if (!pc.cwd.empty()) {
        std::string key;
        if (resolve(pc, root_of(pc.drive) + pc.cwd, key) && key.size() > 3 && make_parents(pc, key + "\\X") &&
            key.find_first_of("*?") == std::string::npos) {
            pc.cwd = key.substr(3);
        } else {
            pc.cwd.clear();
        }
    }
    for (const Later& l : later) {
        if (l.tag == 'F') {
            add_file(pc, l.kind, l.number, l.seed, l.path);
            continue;
        }
        Fault f{static_cast<int>(l.kind % FAULT_KINDS), l.number, ""};
        if (f.kind == 0) continue;
        if (!has_no_path(f.kind) && !resolve(pc, l.path, f.key)) continue;
        pc.faults.push_back(f);
    }
    if (pc.console_faults()) {
        pc.break_at_call = -1;
        pc.cut_delay = -1;
    }
    return pc;
}

}  // namespace runpc
