// The whole-run fuzz corpus on both backends: every input of fuzz/corpus/run
// that a real PC can stage (no injected fault, no break, files and names DOS
// can hold) runs once as build/zelka on a simulated PC folder and once as
// ZELKA.COM in DOSBox, many runs per DOSBox, the DOSBoxes in parallel. The
// console bytes, the exit status and drive C: afterwards must be the same.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "cases.h"
#include "dosbox_harness.h"
#include "test_files.h"
#include "pc_fixture.h"
#include "reference.h"
#include "run_input.h"

#ifndef RUN_CORPUS
#error "RUN_CORPUS names the whole-run fuzz corpus"
#endif

namespace {

// Longest wait a replayed run may ask for, so that the suite stays short.
const long LONGEST_WAIT_MS = 300;
const size_t LARGEST_PC_BYTES = 1 << 20;
const size_t TAIL_MAX = 126;


struct Replay {
    std::string name;  // the corpus file
    mempc::Pc pc;
    ref::Run want;
};

// An 8.3 name DOSBox keeps as it is on a folder mount.
bool dos_name(const std::string& part) {
    size_t dot = part.find('.');
    std::string base = part.substr(0, dot), ext = dot == std::string::npos ? "" : part.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
    if (dot != std::string::npos && ext.empty()) return false;  // DOS drops a dot at the end
    for (char c : base + ext) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::string("_-$~!#%&@^()").find(c) != std::string::npos;
        if (!ok) return false;
    }
    return true;
}

bool dos_path(const std::string& rel) {  // "ZELKA\DOS.BAT", "" for the root
    std::stringstream parts(rel);
    std::string part;
    while (std::getline(parts, part, '\\')) {
        if (!dos_name(part)) return false;
    }
    return true;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// True when a ".." of the path climbs above its drive's root: DOS keeps it in
// the root, the simulated PC's drive folder has nothing above it and fails.
bool climbs_above_root(const mempc::Pc& pc, const std::string& path) {
    std::string rest = path;
    bool other_drive = false;
    if (rest.size() >= 2 && isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        other_drive = toupper(static_cast<unsigned char>(rest[0])) != 'A' + pc.drive;
        rest = rest.substr(2);
    }
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) rest = (other_drive ? "" : pc.cwd) + "\\" + rest;
    int depth = 0;
    std::string part;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != '\\' && rest[i] != '/') {
            part += rest[i];
            continue;
        }
        if (part == "..") {
            if (depth == 0) return true;
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        part.clear();
    }
    return false;
}

// Why a PC cannot be staged on both backends alike, or "" when it can.
std::string unstageable(const mempc::Pc& pc, const ref::Run& want) {
    if (pc.used_faults()) return "injected faults or breaks";
    if (pc.dos != mempc::DOSBOX) return "a DOS other than DOSBox's";
    if (pc.drive != 2 || pc.drives != (1u << 2)) return "drives other than C:";
    if (!dos_path(pc.cwd)) return "a current directory DOS cannot name";
    size_t bytes = 0;
    for (const auto& n : pc.nodes) {
        if (n.first.compare(0, 3, "C:\\") != 0 || !dos_path(n.first.substr(3))) return "a file DOS cannot name";
        if (dospath::is_device_name(n.first) || n.second.kind == mempc::DEVICE_NODE) return "a device";
        bytes += n.second.bytes.size();
    }
    if (bytes > LARGEST_PC_BYTES) return "too many bytes";
    for (const std::string& a : pc.args) {
        // DOS drops quotes and ends the tail at CR; drives Y: and Z: exist only in DOSBox.
        if (a.find_first_of("\"\r") != std::string::npos) return "an argument a DOS tail cannot carry";
        if (upper(a).find("Y:") != std::string::npos || upper(a).find("Z:") != std::string::npos) return "DOSBox's drives";
    }
    if (pc.args.size() > 64 || command_tail(pc.args).size() > TAIL_MAX) return "a command line too long for DOS";
    const std::string* bootdir = pc.env_value("BOOTDIR");
    if (bootdir != nullptr && (upper(*bootdir).find("Y:") != std::string::npos || upper(*bootdir).find("Z:") != std::string::npos))
        return "DOSBox's drives";
    if (want.reached_copies && climbs_above_root(pc, want.settings.dir + "\\" + want.settings.name))
        return "a '..' at a drive root (DOS stays in the root, the simulated PC refuses)";
    if (want.wait_ms > LONGEST_WAIT_MS) return "a long wait";
    return "";
}

std::vector<Replay> stageable_runs(std::map<std::string, int>& skipped) {
    std::vector<std::string> names;
    // ZELKA_REPLAY_CORPUS replays another corpus, such as a campaign's;
    // ZELKA_REPLAY_LIST names each input staged.
    const char* other = ::getenv("ZELKA_REPLAY_CORPUS");
    const std::string corpus = other != nullptr ? other : RUN_CORPUS;
    if (DIR* d = ::opendir(corpus.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<Replay> runs;
    for (const std::string& name : names) {
        const std::string data = testfiles::slurp(corpus + "/" + name);
        mempc::Pc pc = mempc::decode(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        // DOSBox's own DOS answers as MS-DOS does, but refuses a restart.
        if (pc.dos == mempc::MS_DOS) pc.dos = mempc::DOSBOX;
        Replay r{name, pc, ref::whole_run(pc, mempc::Arrival())};
        std::string why = unstageable(r.pc, r.want);
        if (why.empty()) {
            if (::getenv("ZELKA_REPLAY_LIST") != nullptr) printf("staged: %s\n", name.c_str());
            runs.push_back(r);
        } else {
            ++skipped[why];
        }
    }
    return runs;
}

std::string keys_of(const mempc::Pc& pc) {
    std::string k;
    for (int c : pc.keys) k += static_cast<char>(c);
    return k;
}

// Drive C: as a map of upper-case paths ("ZELKA/DOS.BAT") to bytes, "/" for a directory.
void take_tree(const std::string& folder, const std::string& rel, std::map<std::string, std::string>& tree) {
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name, key = upper(rel.empty() ? name : rel + "/" + name);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            tree[key] = "/";
            take_tree(path, key, tree);
        } else {
            tree[key] = testfiles::slurp(path);
        }
    }
    ::closedir(d);
}

struct Outcome {
    int status = -1;      // -1 after a restart
    int reset_flag = -1;  // the reset-flag word a restart left, -1 without one
    std::string console;
    std::map<std::string, std::string> tree;
};

Outcome run_on_host(const Replay& r) {
    TempPc pc;
    testfiles::spit(pc.folder() + "/DOS.TXT", "DOSBox\r\n");
    for (const auto& n : r.pc.nodes) {
        const std::string rel = slashes(n.first.substr(3));
        if (n.second.kind == mempc::DIR_NODE) {
            ::mkdir(pc.host_path(rel).c_str(), 0777);
        } else {
            pc.write(rel, n.second.bytes);
            // No write permission is the simulated PC's read-only attribute.
            if (n.second.read_only) ::chmod(pc.host_path(rel).c_str(), 0444);
        }
    }
    RunOptions o;
    o.args = r.pc.args;
    const std::string* bootdir = r.pc.env_value("BOOTDIR");
    o.bootdir = bootdir != nullptr ? bootdir->c_str() : nullptr;
    o.cwd = slashes(r.pc.cwd);
    o.input = keys_of(r.pc);
    RunResult got = run_zelka(pc, o);
    Outcome out;
    out.reset_flag = pc.reset_flag();
    out.status = out.reset_flag >= 0 && got.status == 0 ? -1 : got.status;
    out.console = got.output;
    take_tree(pc.folder() + "/C", "", out.tree);
    // The program's console: without the Linux build's own notice of line
    // ends at its end, which neither ZELKA.COM nor the reference writes
    // (Files.ABatchFileWithLineEndsWithoutCrIsNamed holds it).
    auto autoexec = out.tree.find("AUTOEXEC.BAT");
    const std::string notice = autoexec != out.tree.end() ? expect::line_ends_notice(autoexec->second) : "";
    if (!notice.empty() && out.console.size() >= notice.size() &&
        out.console.compare(out.console.size() - notice.size(), notice.size(), notice) == 0) {
        out.console.resize(out.console.size() - notice.size());
    }
    return out;
}

bool has_read_only(const mempc::Pc& pc) {
    for (const auto& n : pc.nodes) {
        if (n.second.read_only) return true;
    }
    return false;
}

// The run in DOSBox, with C: as a host folder or as a FAT hard-disk image.
// A folder mount has no read-only attribute (and root writes any host file):
// read-only files go on an image only.
DosRun dos_run_of(const Replay& r, bool image) {
    DosRun d;
    if (image) d.c_image = "hdd";
    d.tail = command_tail(r.pc.args);
    if (const std::string* bootdir = r.pc.env_value("BOOTDIR")) d.environment.push_back("BOOTDIR=" + *bootdir);
    d.input = keys_of(r.pc);
    d.cwd = slashes(r.pc.cwd);
    for (const auto& n : r.pc.nodes) {
        if (n.second.kind == mempc::DIR_NODE) {
            d.directories.push_back(slashes(n.first.substr(3)));
        } else {
            d.files.push_back({slashes(n.first.substr(3)), n.second.bytes});
            if (n.second.read_only) d.c_attributes.push_back("+r " + slashes(n.first.substr(3)));
        }
    }
    return d;
}

std::string escaped(const std::string& t) {
    std::string e;
    for (unsigned char c : t) {
        if (c == '\r') {
            e += "\\r";
        } else if (c == '\n') {
            e += "\\n\n";
        } else if (c < 0x20 || c >= 0x7F) {
            char b[8];
            snprintf(b, sizeof b, "\\x%02X", c);
            e += b;
        } else {
            e += static_cast<char>(c);
        }
    }
    return e;
}

std::string tree_difference(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string d;
    for (const auto& x : a) {
        auto y = b.find(x.first);
        if (y == b.end()) {
            d += "  only on the host: " + x.first + "\n";
        } else if (y->second != x.second) {
            d += "  differs: " + x.first + " (" + std::to_string(x.second.size()) + " bytes on the host, " +
                 std::to_string(y->second.size()) + " on DOS)\n";
        }
    }
    for (const auto& y : b) {
        if (a.count(y.first) == 0) d += "  only on DOS: " + y.first + "\n";
    }
    return d;
}

TEST(Replay, CorpusRunsAlikeOnBothBackends) {
    std::map<std::string, int> skipped;
    std::vector<Replay> all = stageable_runs(skipped);
    for (const auto& s : skipped) printf("not staged: %d with %s\n", s.second, s.first.c_str());
    ASSERT_FALSE(all.empty()) << "no stageable run in the corpus";

    // Each run on a folder mount (unless it needs a read-only file, which
    // only a FAT image keeps) and on a FAT hard-disk image. As many batches
    // as fit DOSBox's autoexec section, and at least one per core and one per
    // restart (a restart ends DOSBox: each batch may end with one, and every
    // one is staged); the host runs meanwhile.
    struct Staging {
        size_t replay;
        bool image;
        size_t batch, place;
    };
    std::vector<Staging> ending, restarting;
    for (size_t i = 0; i < all.size(); ++i) {
        std::vector<Staging>& list = all[i].want.restarts ? restarting : ending;
        if (!has_read_only(all[i].pc)) list.push_back({i, false, 0, 0});
        list.push_back({i, true, 0, 0});
    }
    const size_t parallel = std::max<size_t>(2, std::min<size_t>(8, std::thread::hardware_concurrency()));
    size_t batches = std::max(parallel, restarting.size());
    std::vector<std::vector<DosRun>> staged;
    for (;; batches += batches / 8 + 1) {
        staged.assign(batches, {});
        std::vector<size_t> bytes(batches, 0);
        bool fits = true;
        for (size_t k = 0; k < ending.size() + restarting.size(); ++k) {
            Staging& st = k < ending.size() ? ending[k] : restarting[k - ending.size()];
            st.batch = k < ending.size() ? k % batches : k - ending.size();
            st.place = staged[st.batch].size();
            staged[st.batch].push_back(dos_run_of(all[st.replay], st.image));
            bytes[st.batch] += DosBoxBatch::autoexec_bytes(staged[st.batch].back(), st.place);
            if (bytes[st.batch] > DosBoxBatch::AUTOEXEC_ROOM) fits = false;
        }
        if (fits) break;
    }
    std::vector<Staging> stagings = ending;
    stagings.insert(stagings.end(), restarting.begin(), restarting.end());
    printf("replayed: %zu runs, %zu DOS runs (%zu restarting) in %zu DOSBox starts\n", all.size(), stagings.size(),
           restarting.size(), batches);

    std::vector<std::unique_ptr<DosBoxBatch>> made;
    for (auto& st : staged) made.push_back(std::make_unique<DosBoxBatch>(std::move(st)));
    std::vector<Outcome> host(all.size());
    std::thread host_runs([&] {
        for (size_t i = 0; i < all.size(); ++i) host[i] = run_on_host(all[i]);
    });
    for (size_t first = 0; first < batches; first += parallel) {
        std::vector<DosBoxBatch*> wave;
        for (size_t b = first; b < std::min(batches, first + parallel); ++b) {
            if (made[b]->size() > 0) wave.push_back(made[b].get());
        }
        DosBoxBatch::run_together(wave);
    }
    host_runs.join();

    for (size_t i = 0; i < all.size(); ++i) {
        const Replay& r = all[i];
        const Outcome& h = host[i];
        // The reference speaks for the simulated PC the fuzzer runs on.
        EXPECT_TRUE(h.console == r.want.console) << r.name << ": host console differs from the reference\n---- host:\n"
                                                << escaped(h.console) << "\n---- reference:\n"
                                                << escaped(r.want.console);
        EXPECT_EQ(r.want.status, h.status) << r.name << ": host status differs from the reference";
        EXPECT_EQ(r.want.restarts ? (r.want.warm ? 0x1234 : 0) : -1, h.reset_flag) << r.name << ": host reset flag";
    }
    for (const Staging& st : stagings) {
        const Replay& r = all[st.replay];
        const Outcome& h = host[st.replay];
        const std::string name = r.name + (st.image ? " (FAT image)" : " (folder)");
        const DosBoxBatch& b = *made[st.batch];
        if (!b.problem().empty()) {
            ADD_FAILURE() << name << ": " << b.problem() << "\n" << b.log();
            continue;
        }
        const DosOutcome& o = b.outcome(st.place);
        Outcome dos;
        dos.status = o.finished ? o.status : -1;
        dos.reset_flag = o.finished ? -1 : o.flag_at_last_write;
        dos.console = o.output;
        take_tree(b.drive_folder(st.place), "", dos.tree);
        if (r.want.restarts) {
            EXPECT_NE(std::string::npos, b.log().find("Reboot requested")) << name << ": no restart in DOSBox";
        } else {
            EXPECT_TRUE(o.finished) << name << ": no exit code from DOS";
        }
        EXPECT_EQ(h.status, dos.status) << name << ": exit status";
        EXPECT_EQ(h.reset_flag, dos.reset_flag) << name << ": reset-flag word";
        EXPECT_TRUE(h.console == dos.console) << name << ": console differs\n---- host:\n"
                                             << escaped(h.console) << "\n---- DOS:\n" << escaped(dos.console);
        EXPECT_TRUE(h.tree == dos.tree) << name << ": drive C: differs\n" << tree_difference(h.tree, dos.tree);
    }
}

}  // namespace
