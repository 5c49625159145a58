#include "run_platform.h"

#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_check.h"
#include "platform.h"
#include "reference.h"
#include "stream.h"

namespace runpc {

namespace {

Pc the_pc;
Record the_record;
ref::Drives the_drives;
jmp_buf* landing = nullptr;

struct Handle {
    std::string key;
    bool writing;
    size_t pos;     // read position, or where the next kept byte is written
    size_t moved;   // bytes read or written so far
    size_t held;    // bytes written but held, for HELD_WRITE_LOST
    int copy;       // index into the record's copies
};
std::map<int, Handle> handles;
int next_handle = 5;
int source_opens = 0;
int delays = 0;
size_t console_moved[3];  // bytes each standard handle took
std::map<int, uint32_t> free_units;  // of the drives that say how much room they have

int drive_of(const std::string& key) { return key[0] - 'A'; }

// Where the run is: 0 before the copies, 1 and 2 in a copy (its source
// opened), 4 at the key, 5 in the wait, 6 ending.
int phase_now() {
    const Record& r = the_record;
    if (!r.pokes.empty() || r.ended || r.restarted) return 6;
    if (!r.waits.empty()) return 5;
    if (r.keys_read > 0) return 4;
    return source_opens < 2 ? source_opens : 2;
}

// Events, one letter per platform call:
//   w console write  k key read  d delay  b break test  e environment  v drive
//   o open  r read  x write  c close  s size  m memory  p reset-flag word
//   y commit  z far call  q end  t catch_breaks  l clrscr  h is_char_device
//   u room_for
void arrive() {
    Record& r = the_record;
    if (r.break_pending) return;
    r.break_pending = true;
    r.arrival.happened = true;
    r.arrival.console_at = r.console.size();
    r.arrival.keys_read = r.keys_read;
    r.arrival.ending = !r.pokes.empty() || r.ended || r.restarted;
    r.arrival_phase = phase_now();
    r.arrival_event = r.events.empty() ? 0 : r.events.back();
}

// Every call counts; the break scheduled for this call arrives now, except
// for a console write, where it comes once the bytes are written.
bool tick(char event, bool defer = false) {
    Record& r = the_record;
    r.events += event;
    ++r.calls;
    bool now = r.calls == the_pc.break_at_call;
    if (now && !defer) arrive();
    return now;
}

const Fault* fault(int kind, const std::string& key) {
    for (const Fault& f : the_pc.faults) {
        if (f.kind == kind && f.key == key) return &f;
    }
    return nullptr;
}

// The fault took effect, for the fuzzer's feedback.
void fired(const Fault* f) {
    if (f == nullptr) return;
    size_t i = static_cast<size_t>(f - the_pc.faults.data());
    if (i >= the_record.fault_fired.size() || the_record.fault_fired[i]) return;
    the_record.fault_fired[i] = true;
    the_record.fault_copy[i] = source_opens < 2 ? source_opens : 2;
}

bool lookup(const char* path, std::string& key) { return resolve(the_pc, path, key); }

void misuse(const std::string& what) { the_record.misuse.push_back(what); }

Handle* find(int h, bool writing) {
    auto it = handles.find(h);
    if (it == handles.end() || it->second.writing != writing) {
        misuse("unknown handle " + std::to_string(h));
        return nullptr;
    }
    return &it->second;
}

int add_handle(const std::string& key, bool writing, int copy) {
    handles[next_handle] = Handle{key, writing, 0, 0, 0, copy};
    ++the_record.open_handles;
    return next_handle++;
}

int failed() {
    the_record.failure_returned = true;
    return -1;
}

}  // namespace

void begin_run(const Pc& pc) {
    the_pc = pc;
    the_record = Record();
    the_record.nodes = pc.nodes;
    the_drives = ref::Drives{pc.drive, pc.drives, pc.cwd};
    the_record.fault_fired.assign(pc.faults.size(), false);
    the_record.fault_copy.assign(pc.faults.size(), 0);
    handles.clear();
    next_handle = 5;
    source_opens = 0;
    delays = 0;
    for (size_t& n : console_moved) n = 0;
    free_units.clear();
    for (const auto& d : pc.room) free_units[d.first] = d.second / ROOM_UNIT;
}

const Pc& current_pc() { return the_pc; }
Record& record() { return the_record; }

bool run(void (*fn)(void*), void* arg) {
    zelka::reset_streams();
    jmp_buf here;
    if (setjmp(here) != 0) {
        landing = nullptr;
        return false;
    }
    landing = &here;
    fn(arg);
    landing = nullptr;
    return true;
}

}  // namespace runpc

const ref::Drives& ref::drives() { return runpc::the_drives; }

// ---- The platform ------------------------------------------------------------

namespace zelka {

using runpc::the_pc;
using runpc::the_record;

int32_t write_handle(int handle, const void* bytes, uint16_t n) {
    bool arrives = runpc::tick('w', true);
    if (handle != STDOUT_HANDLE && handle != STDERR_HANDLE) {
        runpc::misuse("write to handle " + std::to_string(handle));
        return -1;
    }
    const bool out = handle == STDOUT_HANDLE;
    (out ? the_record.out_offered : the_record.err_offered) = true;
    size_t& moved = runpc::console_moved[handle];
    size_t take = n;
    const runpc::Fault* f = runpc::fault(out ? runpc::OUT_FAILS_AFTER : runpc::ERR_FAILS_AFTER, "");
    if (f != nullptr && moved + n > f->param) {
        runpc::fired(f);
        return -1;
    }
    f = runpc::fault(out ? runpc::OUT_SHORT_AFTER : runpc::ERR_SHORT_AFTER, "");
    if (f != nullptr && moved + n > f->param) {
        runpc::fired(f);
        take = f->param > moved ? f->param - moved : 0;
    }
    moved += take;
    std::string text(static_cast<const char*>(bytes), take);
    the_record.console += text;
    (out ? the_record.out : the_record.err) += text;
    if (arrives) runpc::arrive();
    return static_cast<int32_t>(take);
}

bool is_char_device(int handle) {
    runpc::tick('h');
    return handle == STDERR_HANDLE || (handle == STDOUT_HANDLE && the_pc.stdout_is_device);
}

void clrscr() {
    the_record.console_at_clear = static_cast<long>(the_record.console.size());
    runpc::tick('l');
}

int getch() {
    runpc::tick('k');
    int key = 27;  // the end of the keys, or a break during the wait
    if (!the_record.break_pending && static_cast<size_t>(the_record.keys_read) < the_pc.keys.size()) {
        key = the_pc.keys[static_cast<size_t>(the_record.keys_read)];
    }
    ++the_record.keys_read;
    the_record.keys_returned.push_back(key);
    return key;
}

bool delay(uint16_t ms) {
    runpc::tick('d');
    ++runpc::delays;
    the_record.waits.push_back(ms);
    if (the_record.break_pending) return false;
    if (runpc::delays == the_pc.cut_delay && the_pc.cut_after_ms < ms) {
        the_record.waited_ms += the_pc.cut_after_ms;
        runpc::arrive();
        return false;
    }
    the_record.waited_ms += ms;
    return true;
}

void catch_breaks() {
    if (the_record.events.find_first_of("orxcsm") == std::string::npos) the_record.breaks_caught_first = true;
    runpc::tick('t');
}

bool break_pending() {
    runpc::tick('b');
    return the_record.break_pending;
}

const char* getenv(const char* name) {
    runpc::tick('e');
    static std::string value;
    if (name == nullptr || *name == 0 || strcmp(name, "BOOTDIR") != 0 || !the_pc.has_bootdir) return nullptr;
    value = the_pc.bootdir;
    return value.c_str();
}

int current_drive() {
    runpc::tick('v');
    return the_pc.drive;
}

bool current_directory(int drive, char* buf, uint16_t size) {
    runpc::tick('v');
    if (drive < 0 || drive >= 26 || (the_pc.drives & (1u << drive)) == 0) return false;
    const std::string dir = drive == the_pc.drive ? the_pc.cwd : std::string();
    if (dir.size() + 1 > size) return false;
    memcpy(buf, dir.c_str(), dir.size() + 1);
    return true;
}

int file_open_read(const char* path) {
    runpc::tick('o');
    ++runpc::source_opens;
    std::string key;
    if (!runpc::lookup(path, key) || runpc::is_device_name(key)) return runpc::failed();
    auto it = the_record.nodes.find(key);
    if (it == the_record.nodes.end() || it->second.kind != runpc::FILE_NODE) return runpc::failed();
    if (const runpc::Fault* f = runpc::fault(runpc::OPEN_READ_FAILS, key)) {
        runpc::fired(f);
        return runpc::failed();
    }
    runpc::SeenCopy seen;
    seen.source = key;
    the_record.copies.push_back(seen);
    return runpc::add_handle(key, false, static_cast<int>(the_record.copies.size()) - 1);
}

int file_open_write(const char* path) {
    runpc::tick('o');
    std::string key;
    if (!runpc::lookup(path, key) || key.size() <= 3 || runpc::is_device_name(key) ||
        !runpc::is_directory(the_record.nodes, runpc::parent_of(key))) {
        return runpc::failed();
    }
    auto it = the_record.nodes.find(key);
    if (it != the_record.nodes.end() && (it->second.kind != runpc::FILE_NODE || it->second.read_only))
        return runpc::failed();
    if (const runpc::Fault* f = runpc::fault(runpc::OPEN_WRITE_FAILS, key)) {
        runpc::fired(f);
        return runpc::failed();
    }
    const runpc::Fault* old_tail = runpc::fault(runpc::OLD_TAIL_KEPT, key);
    if (old_tail != nullptr && it != the_record.nodes.end() && !it->second.bytes.empty()) {
        runpc::fired(old_tail);
    } else {
        std::string& bytes = the_record.nodes[key].bytes;
        auto room = runpc::free_units.find(runpc::drive_of(key));
        if (room != runpc::free_units.end()) room->second += runpc::units_of(bytes.size());
        bytes.clear();
    }
    the_record.opened_for_writing.push_back(key);
    int copy = static_cast<int>(the_record.copies.size()) - 1;
    if (copy >= 0 && the_record.copies[static_cast<size_t>(copy)].dest.empty()) {
        the_record.copies[static_cast<size_t>(copy)].dest = key;
    } else {
        runpc::misuse("destination opened outside a copy: " + key);
    }
    return runpc::add_handle(key, true, copy);
}

int32_t file_read(int handle, void* buf, uint16_t n) {
    runpc::tick('r');
    runpc::Handle* h = runpc::find(handle, false);
    if (h == nullptr) return runpc::failed();
    const std::string& bytes = the_record.nodes[h->key].bytes;
    size_t left = h->pos < bytes.size() ? bytes.size() - h->pos : 0;
    size_t take = n < left ? n : left;
    const runpc::Fault* f = runpc::fault(runpc::READ_FAILS_AT, h->key);
    if (f != nullptr && f->param >= h->pos && f->param < h->pos + take) {
        runpc::fired(f);
        return runpc::failed();
    }
    f = runpc::fault(runpc::READ_FAILS_AT_END, h->key);
    if (f != nullptr && take == 0 && n > 0) {
        runpc::fired(f);
        return runpc::failed();
    }
    memcpy(buf, bytes.data() + h->pos, take);
    h->pos += take;
    h->moved += take;
    if (h->pos >= bytes.size() && h->copy >= 0) the_record.copies[static_cast<size_t>(h->copy)].source_read_through = true;
    return static_cast<int32_t>(take);
}

int32_t file_write(int handle, const void* buf, uint16_t n) {
    runpc::tick('x');
    runpc::Handle* h = runpc::find(handle, true);
    if (h == nullptr) return runpc::failed();
    std::string& bytes = the_record.nodes[h->key].bytes;
    const runpc::Fault* f = runpc::fault(runpc::WRITE_FAILS_AFTER, h->key);
    if (f != nullptr && h->moved + n > f->param) {
        runpc::fired(f);
        return runpc::failed();
    }
    size_t take = n;
    f = runpc::fault(runpc::WRITE_SHORT_AFTER, h->key);
    if (f != nullptr && h->moved + n > f->param) {
        runpc::fired(f);
        take = f->param > h->moved ? f->param - h->moved : 0;
        the_record.failure_returned = true;
    }
    // A full disk takes what fits in its free units and falls short.
    auto room = runpc::free_units.find(runpc::drive_of(h->key));
    if (room != runpc::free_units.end()) {
        size_t end = (static_cast<size_t>(runpc::units_of(bytes.size())) + room->second) * runpc::ROOM_UNIT;
        if (h->pos + take > end) {
            take = end > h->pos ? end - h->pos : 0;
            the_record.failure_returned = true;
            the_record.room_ran_out = true;
        }
    }
    f = runpc::fault(runpc::HELD_WRITE_LOST, h->key);
    size_t kept = take;
    if (f != nullptr && h->moved + take > f->param) {
        runpc::fired(f);
        kept = f->param > h->moved ? f->param - h->moved : 0;
        h->held += take - kept;
    }
    // Over what is there: a file that kept its old tail keeps what lies beyond.
    if (bytes.size() < h->pos + kept) {
        if (room != runpc::free_units.end())
            room->second -= runpc::units_of(h->pos + kept) - runpc::units_of(bytes.size());
        bytes.resize(h->pos + kept);
    }
    if (kept > 0) memcpy(&bytes[h->pos], buf, kept);
    h->pos += kept;
    h->moved += take;
    return static_cast<int32_t>(take);
}

bool file_close(int handle) {
    runpc::tick('c');
    auto it = runpc::handles.find(handle);
    if (it == runpc::handles.end()) {
        runpc::misuse("close of unknown handle " + std::to_string(handle));
        runpc::failed();
        return false;
    }
    runpc::Handle h = it->second;
    runpc::handles.erase(it);
    --the_record.open_handles;
    if (!h.writing) {
        // Nothing read can be lost by a failed close: no failure of the copy.
        const runpc::Fault* f = runpc::fault(runpc::READER_CLOSE_FAILS, h.key);
        runpc::fired(f);
        return f == nullptr;
    }
    const runpc::Fault* f = runpc::fault(runpc::CLOSE_FAILS, h.key);
    runpc::fired(f);
    bool ok = h.held == 0 && f == nullptr;
    if (!ok) runpc::failed();
    if (ok && h.copy >= 0) the_record.copies[static_cast<size_t>(h.copy)].dest_closed_ok = true;
    return ok;
}

int32_t file_size(const char* path) {
    runpc::tick('s');
    std::string key;
    if (!runpc::lookup(path, key) || runpc::is_device_name(key)) return runpc::failed();
    auto it = the_record.nodes.find(key);
    // Asking whether the DOS's own startup file is there is no failure, and
    // its size is true: it is no file a copy writes.
    const bool own = key == std::string("C:\\") + runpc::own_config_of(the_pc.dos);
    if (it == the_record.nodes.end() || it->second.kind != runpc::FILE_NODE) return own ? -1 : runpc::failed();
    for (const auto& h : runpc::handles) {
        if (h.second.key == key && h.second.writing) runpc::misuse("size of a file still open: " + key);
    }
    int32_t size = static_cast<int32_t>(it->second.bytes.size());
    // A source open for reading is sized only for room_for: the fault is a
    // destination's directory entry once written, a source's size is true.
    bool reading = false;
    for (const auto& h : runpc::handles) reading = reading || (h.second.key == key && !h.second.writing);
    const runpc::Fault* f = runpc::fault(runpc::SIZE_WRONG, key);
    if (f != nullptr && !reading && !own) {
        runpc::fired(f);
        int off = static_cast<int>(f->param % 7) - 3;
        the_record.failure_returned = true;
        return off == 0 ? -1 : size + off;
    }
    return size;
}

// Asks nothing of the PC: no platform call a break could arrive at.
const char* own_config_name() {
    const char* name = runpc::own_config_of(the_pc.dos);
    return *name != 0 ? name : nullptr;
}

bool same_file(const char* a, const char* b) {
    runpc::tick('s');
    std::string ka, kb;
    if (!runpc::lookup(a, ka) || !runpc::lookup(b, kb)) return false;
    // The DOS asked for a canonical name it cannot give: the test cannot
    // tell, and says "different".
    const runpc::Fault* missed = runpc::fault(runpc::SAME_FILE_MISSED, ka);
    if (missed == nullptr) missed = runpc::fault(runpc::SAME_FILE_MISSED, kb);
    if (missed != nullptr) {
        runpc::fired(missed);
        return false;
    }
    if (ka != kb || runpc::is_device_name(ka)) return false;
    auto it = the_record.nodes.find(ka);
    bool same = it != the_record.nodes.end() && it->second.kind == runpc::FILE_NODE;
    if (same && !the_record.copies.empty()) the_record.copies.back().same_file_said = true;
    return same;
}

bool room_for(const char* path, int32_t size) {
    runpc::tick('u');
    std::string key;
    if (size < 0 || !runpc::lookup(path, key)) return true;  // cannot be told
    auto room = runpc::free_units.find(runpc::drive_of(key));
    if (room == runpc::free_units.end()) return true;
    auto it = the_record.nodes.find(key);
    uint32_t held = it != the_record.nodes.end() && it->second.kind == runpc::FILE_NODE
                        ? runpc::units_of(it->second.bytes.size())
                        : 0;
    bool fits = runpc::units_of(static_cast<size_t>(size)) <= room->second + held;
    if (!fits) the_record.room_refused = true;
    return fits;
}

// As the DOS backend lends it: one block of at most 1 KiB at a time.
const uint16_t MEMORY_BLOCK = 1024;

void* mem_alloc(uint16_t n) {
    runpc::tick('m');
    for (const runpc::Fault& f : the_pc.faults) {
        if (f.kind == runpc::ALLOC_FAILS && f.param == static_cast<uint32_t>(runpc::source_opens)) {
            runpc::fired(&f);
            the_record.failure_returned = true;
            return nullptr;
        }
    }
    if (the_record.lent || n > MEMORY_BLOCK) {
        the_record.failure_returned = true;
        return nullptr;
    }
    void* p = ::malloc(n);  // no more than asked for, so that AddressSanitizer sees a write past it
    the_record.buffers.insert(p);
    the_record.lent = true;
    return p;
}

void mem_free(void* p) {
    runpc::tick('m');
    if (p == nullptr) return;
    if (the_record.buffers.erase(p) == 0) {
        runpc::misuse("free of memory not taken");
        return;
    }
    the_record.lent = false;
    ::free(p);
}

void far_poke_word(FarPtr at, uint16_t value) {
    if (the_record.console_at_poke < 0) the_record.console_at_poke = static_cast<long>(the_record.console.size());
    the_record.pokes.push_back(runpc::Poke{at.seg, at.off, value});
    runpc::tick('p');
}

void commit_disks() {
    the_record.console_at_commit = static_cast<long>(the_record.console.size());
    runpc::tick('y');
}

void far_call(FarPtr at) {
    the_record.committed_before_far_call = the_record.console_at_commit >= 0;
    the_record.restarted = true;
    runpc::tick('z');
    if (at.seg != 0xFFFF || at.off != 0) runpc::misuse("far call to another address than the reset entry");
    FUZZ_CHECK(runpc::landing != nullptr);
    longjmp(*runpc::landing, 1);
}

void end_process(int status) {
    the_record.ended = true;
    the_record.status = status;
    runpc::tick('q');
    FUZZ_CHECK(runpc::landing != nullptr);
    longjmp(*runpc::landing, 1);
}

}  // namespace zelka
