#include "run_input.h"

#include <vector>

#include "bytes.h"

namespace mempc {

namespace {

using dospath::parent_of;
using dospath::upper;

bool is_sep(char c) { return c == '\\' || c == '/'; }

bool resolve(const Pc& pc, const std::string& path, std::string& key) { return dospath::resolve(pc.paths(), path, key); }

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
    if (n.kind == FILE_NODE) n.bytes = sample_bytes(size % (MAX_FILE + 1), seed, 7);
    pc.nodes[key] = n;
}

}  // namespace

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
    int shared = -1;
    while (r.more()) {
        char tag = static_cast<char>(r.byte());
        switch (tag) {
            case 'A': pc.args.push_back(r.text()); break;
            case 'E': pc.env["BOOTDIR"] = r.text(); break;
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
            case 'O': pc.char_device[1] = true; break;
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
            case 'L': shared = static_cast<int>(r.byte() % 3); break;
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
        if (f.kind == SIZE_WRONG) f.param = static_cast<uint32_t>(static_cast<int32_t>(l.number % 7) - 3);
        if (!has_no_path(f.kind) && !resolve(pc, l.path, f.key)) continue;
        pc.faults.push_back(f);
    }
    const std::string a = "C:\\AUTOEXEC.BAT", c = "C:\\CONFIG.SYS";
    auto is_file = [&pc](const std::string& key) {
        auto it = pc.nodes.find(key);
        return it != pc.nodes.end() && it->second.kind == FILE_NODE;
    };
    if (shared >= 0 && is_file(a) && is_file(c)) {
        if (shared == 2) {
            pc.crossed.push_back({a, c});
        } else {
            const std::string& link = shared == 0 ? a : c;
            pc.links[link] = shared == 0 ? c : a;
            pc.nodes.erase(link);
        }
    }
    if (pc.console_faults()) {
        pc.break_at_call = -1;
        pc.cut_delay = -1;
    }
    return pc;
}

}  // namespace mempc
