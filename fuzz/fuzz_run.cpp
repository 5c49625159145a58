// The whole program, from main, on the in-memory PC the input describes
// (see tests/support/run_input.h): arguments, BOOTDIR, drives, files, faults, keys and
// breaks. After every run the outcome is held against rules that do not
// depend on the program's code, and its console bytes against the reference.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "reference.h"
#include "run_feedback.h"
#include "run_input.h"

int zelka_main(int argc, char** argv);  // the program's main, renamed by the build

namespace {

using mempc::Node;
using mempc::Record;

const std::string DESTS[2] = {"C:\\AUTOEXEC.BAT", "C:\\CONFIG.SYS"};

struct Args {
    std::vector<char*> argv;
};

void run_main(void* p) {
    Args* a = static_cast<Args*>(p);
    zelka_main(static_cast<int>(a->argv.size()) - 1, a->argv.data());
}

bool same_node(const std::map<std::string, Node>& a, const std::map<std::string, Node>& b, const std::string& key) {
    auto x = a.find(key), y = b.find(key);
    if (x == a.end() || y == b.end()) return x == a.end() && y == b.end();
    return x->second.kind == y->second.kind && x->second.bytes == y->second.bytes &&
           x->second.read_only == y->second.read_only;
}

// A copy the file calls show as complete: the source read to its end and
// the destination written whole and closed, or found to be the source itself.
bool complete(const mempc::Pc& pc, const mempc::SeenCopy& c, const std::string& name) {
    const std::string& dest = pc.linked(name);
    auto src = pc.nodes.find(c.source);
    auto now = mempc::machine().nodes.find(dest);
    if (src == pc.nodes.end() || now == mempc::machine().nodes.end() || !c.source_read_through) return false;
    bool written = c.dest == dest && c.dest_closed_ok;
    bool itself = c.dest.empty() && c.same_file_said && c.source == dest;
    return (written || itself) && now->second.bytes == src->second.bytes && !src->second.bytes.empty();
}

// (2) Every "Copy Completed" line tells the truth about its copy, as the
// model saw that copy (the announced paths are the program's words, and a
// path may hold any byte, a newline too).
void check_completed_lines(const mempc::Pc& pc, const Record& r) {
    const std::string done = "\r\nCopy Completed.  Copied ";
    size_t k = 0;
    for (size_t at = r.console.find(done); at != std::string::npos; at = r.console.find(done, at + 1), ++k) {
        size_t end = r.console.find(" bytes.\r\n", at);
        if (end == std::string::npos && pc.console_faults()) break;  // the line was cut
        FUZZ_CHECK(end != std::string::npos);
        long count = atol(r.console.substr(at + done.size(), end - at - done.size()).c_str());
        FUZZ_CHECK(k < 2 && k < r.copies.size());
        const mempc::SeenCopy& c = r.copies[k];
        // AUTOEXEC.BAT found changed once CONFIG.SYS was written says so in
        // its failure block, unless a failing console lost that block: then
        // the status alone tells.
        const bool disowned = k == 0 && (r.console.find("AUTOEXEC.BAT MAY BE CORRUPTED") != std::string::npos ||
                                         (pc.console_faults() && r.ended && r.status == 99));
        FUZZ_CHECK(disowned || complete(pc, c, DESTS[k]));
        FUZZ_CHECK(count == static_cast<long>(pc.nodes.at(c.source).bytes.size()));
    }
}

// The notice of a restart, as the console shows it.
std::string notice_of(const ref::Run& want) {
    return want.settings.type == 2 ? "WARM Booting\r\n" : "\r\nCOLD Booting\r\n";
}

// (1) The status, the restart, the reset-flag word, and the order of the
// screen, the notice, the commit and the far call.
void check_ending(const mempc::Pc& pc, const Record& r, const ref::Run& want) {
    FUZZ_CHECK(r.breaks_caught_first);
    // The screen is blank before the first byte.
    FUZZ_CHECK(r.console_at_clear == 0);
    // The two copies, then AUTOEXEC.BAT read again.
    bool both_done = r.copies.size() == 3 && complete(pc, r.copies[0], DESTS[0]) &&
                     complete(pc, r.copies[1], DESTS[1]);
    bool aborted = (r.arrival.happened && !r.arrival.ending) ||
                   (!r.keys_returned.empty() && r.keys_returned[0] == 27);
    if (r.restarted || (r.ended && r.status == 0)) {
        FUZZ_CHECK(both_done);
        FUZZ_CHECK(!r.failure_returned && !aborted && !r.err_offered);
    }
    if (r.ended && r.status == 0) FUZZ_CHECK(want.settings.type == 0 && r.pokes.empty());
    if (r.ended) {
        FUZZ_CHECK(r.status == 0 || r.status == 99);
        FUZZ_CHECK(r.pokes.empty());
        if (r.status == 99) FUZZ_CHECK(r.failure_returned || aborted || r.err_offered);
        if (r.failure_returned || aborted || r.err_offered) FUZZ_CHECK(r.status == 99);
    }
    if (r.restarted) {
        FUZZ_CHECK(want.settings.type != 0);
        FUZZ_CHECK(r.pokes.size() == 1);
        const mempc::Poke& p = r.pokes[0];
        FUZZ_CHECK(p.seg == 0x40 && p.off == 0x72 && p.value == (want.settings.type == 2 ? 0x1234u : 0u));
        // The reset-flag word, then the notice and nothing else, then the
        // commit of all of it, then the far call.
        FUZZ_CHECK(r.console_at_poke >= 0);
        const std::string after = r.console.substr(static_cast<size_t>(r.console_at_poke));
        const std::string notice = notice_of(want);
        if (pc.console_faults()) {
            FUZZ_CHECK(notice.compare(0, after.size(), after) == 0);
        } else {
            FUZZ_CHECK(after == notice);
        }
        FUZZ_CHECK(r.committed_before_far_call);
        FUZZ_CHECK(r.console_at_commit == static_cast<long>(r.console.size()));
        FUZZ_CHECK(r.events.rfind('y') > r.events.find('p'));
    }
    if (want.wait_ms >= 0 && !r.arrival.happened) {
        FUZZ_CHECK(r.waited_ms == want.wait_ms);
    }
}

// (3) Nothing but the two startup files changes, and those only when their copy got that far.
void check_files(const mempc::Pc& pc, const Record& r, const ref::Run& want) {
    for (const auto& n : pc.nodes) {
        if (n.first != DESTS[0] && n.first != DESTS[1]) FUZZ_CHECK(same_node(pc.nodes, mempc::machine().nodes, n.first));
    }
    for (const auto& n : mempc::machine().nodes) {
        if (n.first != DESTS[0] && n.first != DESTS[1]) FUZZ_CHECK(pc.nodes.count(n.first) != 0);
    }
    for (int i = 0; i < 2; ++i) {
        if (!want.dest_untouched[i]) continue;
        FUZZ_CHECK(same_node(pc.nodes, mempc::machine().nodes, DESTS[i]));
        for (const std::string& k : r.opened_for_writing) FUZZ_CHECK(k != DESTS[i]);
    }
    // A source's bytes are never lost, whatever the same-file test says: a
    // source is a startup file only when it is copied onto itself, or read
    // again after the copies, or after CONFIG.SYS's copy failed (which may
    // have opened no source of its own).
    for (size_t k = 0; k < r.copies.size() && k < 2; ++k) {
        if (k > 0 && r.copies[k].source == DESTS[0]) continue;  // the read again
        FUZZ_CHECK(same_node(pc.nodes, mempc::machine().nodes, r.copies[k].source));
    }
    if (r.copies.size() > 2) FUZZ_CHECK(r.copies[2].source == DESTS[0] || pc.links.count(DESTS[0]) != 0);
}

// (6) With a standard stream failing or falling short: each stream a prefix
// of its bytes in the reference, in the reference's order.
void check_cut_console(const Record& r, const ref::Run& want) {
    FUZZ_CHECK(want.out.compare(0, r.out.size(), r.out) == 0 && r.out.size() <= want.out.size());
    FUZZ_CHECK(want.err.compare(0, r.err.size(), r.err) == 0 && r.err.size() <= want.err.size());
    size_t at = 0;
    for (char c : r.console) {
        at = want.console.find(c, at);
        FUZZ_CHECK(at != std::string::npos);
        ++at;
    }
}

// Shows a console that differs, with its bytes escaped, before the check fails.
void show_difference(const std::string& got, const std::string& want) {
    auto escaped = [](const std::string& t) {
        std::string e;
        for (unsigned char c : t) {
            if (c == '\r') e += "\\r";
            else if (c == '\n') e += "\\n\n";
            else if (c < 0x20 || c >= 0x7F) { char b[8]; snprintf(b, sizeof b, "\\x%02X", c); e += b; }
            else e += static_cast<char>(c);
        }
        return e;
    };
    size_t same = 0;
    while (same < got.size() && same < want.size() && got[same] == want[same]) ++same;
    fprintf(stderr, "---- console differs at byte %zu\n---- program:\n%s\n---- reference:\n%s\n", same,
            escaped(got).c_str(), escaped(want).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const mempc::Pc pc = mempc::decode(data, size);
    mempc::begin_run(pc);
    mempc::forbid({});
    Args args;
    args.argv.push_back(mempc::exact_copy("ZELKA"));
    for (const std::string& a : pc.args) args.argv.push_back(mempc::exact_copy(a));
    args.argv.push_back(nullptr);

    bool returned = mempc::run(run_main, &args);
    Record& r = mempc::record();
    FUZZ_CHECK(!returned);  // main never returns: it ends or restarts

    // (4) Everything taken is given back.
    FUZZ_CHECK(r.open_handles == 0);
    FUZZ_CHECK(r.buffers.empty());
    FUZZ_CHECK(r.misuse.empty());

    const ref::Run want = ref::whole_run(pc, r.arrival);
    if (getenv("ZELKA_FUZZ_SHOW") != nullptr) {
        fprintf(stderr, "status %d%s, break %s at console byte %zu after %d keys%s, calls %s, waited %ld ms\n",
                r.status, r.restarted ? " (restart)" : "", r.arrival.happened ? "arrived" : "none",
                r.arrival.console_at, r.arrival.keys_read, r.arrival.ending ? " while ending" : "",
                r.events.c_str(), r.waited_ms);
        show_difference(r.console, want.console);
    }
    mempc::feed_back(pc, r, want);
    if (getenv("ZELKA_FUZZ_COUNTERS") != nullptr) mempc::show_feedback();
    check_ending(pc, r, want);
    check_completed_lines(pc, r);
    check_files(pc, r, want);

    // (5) The console, byte for byte, and how the run ended: the same
    // status and files when a standard stream fails.
    if (want.foretold) {
        if (pc.console_faults()) {
            check_cut_console(r, want);
        } else {
            if (r.console != want.console) show_difference(r.console, want.console);
            FUZZ_CHECK(r.console == want.console);
            FUZZ_CHECK(r.out == want.out && r.err == want.err);
        }
        FUZZ_CHECK(r.restarted == want.restarts);
        if (!want.restarts) FUZZ_CHECK(r.status == want.status);
    }

    for (char* a : args.argv) ::free(a);
    return 0;
}
