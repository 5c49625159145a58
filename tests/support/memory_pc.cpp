#include "memory_pc.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform.h"
#include "stream.h"

namespace mempc {

void Pc::put(const std::string& path, const std::string& bytes, NodeKind kind) {
    std::string key;
    if (!dospath::resolve(paths(), path, key)) key = dospath::upper(path);
    for (std::string up = dospath::parent_of(key); up.size() > 3; up = dospath::parent_of(up)) {
        if (nodes.count(up) == 0) nodes[up].kind = DIR_NODE;
    }
    Node& n = nodes[key];
    n.kind = kind;
    n.bytes = bytes;
}

namespace {

Pc the_pc;
Record the_record;
jmp_buf* landing = nullptr;
std::set<std::string> forbidden;
void (*on_forbidden)(const char*) = nullptr;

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
long calls_counted = 0;   // toward the break: every call, or those of Pc::break_on
size_t console_moved[3];  // bytes each standard handle took
char* env_copy = nullptr;  // the value getenv last gave, exactly its size
// Free units of the drives that say how much room they have, taken from the
// machine at the first call that needs them (a test sets the room after
// begin_run).
std::map<int, uint32_t> free_units;
bool room_taken = false;

std::map<int, uint32_t>& room() {
    if (!room_taken) {
        for (const auto& d : the_pc.room) free_units[d.first] = d.second / the_pc.room_unit;
        room_taken = true;
    }
    return free_units;
}

uint32_t units(size_t n) { return units_of(n, the_pc.room_unit); }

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

void misuse(const std::string& what) { the_record.misuse.push_back(what); }

// Every call is recorded and counts toward the break, which arrives now,
// except for a console write, where it comes once the bytes are written.
bool tick(char event, const std::string& call, bool defer = false) {
    Record& r = the_record;
    r.events += event;
    r.calls.push_back(call);
    const std::string name = call.substr(0, call.find(' '));
    if (forbidden.count(name) != 0) {
        misuse("forbidden call: " + call);
        if (on_forbidden != nullptr) on_forbidden(name.c_str());
    }
    if (the_pc.break_on == 0 || the_pc.break_on == event) ++calls_counted;
    bool now = calls_counted == the_pc.break_at_call;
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

bool is_directory(const std::string& key) {
    if (key.size() == 3) return true;  // a root of an existing drive
    auto it = the_pc.nodes.find(key);
    return it != the_pc.nodes.end() && it->second.kind == DIR_NODE;
}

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

std::string far_text(zelka::FarPtr at) {
    char text[16];
    ::snprintf(text, sizeof text, "%04X:%04X", at.seg, at.off);
    return text;
}

}  // namespace

void begin_run(const Pc& pc) {
    for (void* p : the_record.buffers) ::free(p);  // memory the run before kept
    the_pc = pc;
    the_record = Record();
    the_record.fault_fired.assign(pc.faults.size(), false);
    the_record.fault_copy.assign(pc.faults.size(), 0);
    handles.clear();
    next_handle = 5;
    source_opens = 0;
    delays = 0;
    calls_counted = 0;
    for (size_t& n : console_moved) n = 0;
    free_units.clear();
    room_taken = false;
    ::free(env_copy);
    env_copy = nullptr;
    zelka::reset_streams();
}

Pc& machine() { return the_pc; }

char* exact_copy(const std::string& text) {
    char* p = static_cast<char*>(::malloc(text.size() + 1));
    memcpy(p, text.c_str(), text.size() + 1);
    return p;
}
Record& record() { return the_record; }

void forbid(const std::set<std::string>& names, void (*on_call)(const char*)) {
    forbidden = names;
    on_forbidden = on_call;
}

bool run(void (*fn)(void*), void* arg) {
    // Faults added after begin_run have their slots too.
    the_record.fault_fired.resize(the_pc.faults.size(), false);
    the_record.fault_copy.resize(the_pc.faults.size(), 0);
    jmp_buf here;
    jmp_buf* outer = landing;
    if (setjmp(here) != 0) {
        landing = outer;
        return false;
    }
    landing = &here;
    fn(arg);
    landing = outer;
    return true;
}

}  // namespace mempc

// ---- The platform ------------------------------------------------------------

namespace zelka {

using mempc::the_pc;
using mempc::the_record;

int32_t write_handle(int handle, const void* bytes, uint16_t n) {
    bool arrives = mempc::tick('w', "write " + std::to_string(handle), true);
    if (handle != STDOUT_HANDLE && handle != STDERR_HANDLE) {
        mempc::misuse("write to handle " + std::to_string(handle));
        return -1;
    }
    const bool out = handle == STDOUT_HANDLE;
    (out ? the_record.out_offered : the_record.err_offered) = true;
    size_t& moved = mempc::console_moved[handle];
    size_t take = n;
    const mempc::Fault* f = mempc::fault(out ? mempc::OUT_FAILS_AFTER : mempc::ERR_FAILS_AFTER, "");
    if (f != nullptr && moved + n > f->param) {
        mempc::fired(f);
        return -1;
    }
    f = mempc::fault(out ? mempc::OUT_SHORT_AFTER : mempc::ERR_SHORT_AFTER, "");
    if (f != nullptr && moved + n > f->param) {
        mempc::fired(f);
        take = f->param > moved ? f->param - moved : 0;
    }
    moved += take;
    std::string text(static_cast<const char*>(bytes), take);
    the_record.console += text;
    (out ? the_record.out : the_record.err) += text;
    the_record.writes[handle].push_back(text);
    if (arrives) mempc::arrive();
    return static_cast<int32_t>(take);
}

bool is_char_device(int handle) {
    mempc::tick('h', "is_char_device " + std::to_string(handle));
    return handle >= 0 && handle <= 2 && the_pc.char_device[handle];
}

void clrscr() {
    the_record.console_at_clear = static_cast<long>(the_record.console.size());
    mempc::tick('l', "clrscr");
}

int getch() {
    mempc::tick('k', "getch");
    int key = 27;  // the end of the keys, or a break during the wait
    if (!the_record.break_pending && static_cast<size_t>(the_record.keys_read) < the_pc.keys.size()) {
        key = the_pc.keys[static_cast<size_t>(the_record.keys_read)];
    }
    ++the_record.keys_read;
    the_record.keys_returned.push_back(key);
    return key;
}

bool delay(uint16_t ms) {
    mempc::tick('d', "delay " + std::to_string(ms));
    ++mempc::delays;
    the_record.waits.push_back(ms);
    if (the_record.break_pending) return false;
    if (mempc::delays == the_pc.cut_delay && the_pc.cut_after_ms < ms) {
        the_record.waited_ms += the_pc.cut_after_ms;
        mempc::arrive();
        return false;
    }
    the_record.waited_ms += ms;
    return true;
}

void catch_breaks() {
    if (the_record.events.find_first_of("orxcsm") == std::string::npos) the_record.breaks_caught_first = true;
    the_record.breaks_caught = true;
    mempc::tick('t', "catch_breaks");
}

bool break_pending() {
    mempc::tick('b', "break_pending");
    return the_record.break_pending;
}

// The value as an exact heap copy, so that the sanitizer sees a read past
// its terminator.
const char* getenv(const char* name) {
    mempc::tick('e', std::string("getenv ") + (name != nullptr ? name : ""));
    ::free(mempc::env_copy);
    mempc::env_copy = nullptr;
    if (name == nullptr || *name == 0) return nullptr;
    const std::string* value = the_pc.env_value(name);
    if (value == nullptr) return nullptr;
    mempc::env_copy = mempc::exact_copy(*value);
    return mempc::env_copy;
}

int current_drive() {
    mempc::tick('v', "current_drive");
    return the_pc.drive;
}

bool current_directory(int drive, char* buf, uint16_t size) {
    mempc::tick('v', "current_directory " + std::to_string(drive));
    if (drive < 0 || drive >= 26 || (the_pc.drives & (1u << drive)) == 0) return false;
    const std::string dir = drive == the_pc.drive ? the_pc.cwd : std::string();
    if (dir.size() + 1 > size) return false;
    memcpy(buf, dir.c_str(), dir.size() + 1);
    return true;
}

int file_open_read(const char* path) {
    std::string key;
    bool found = the_pc.file_of(path, key);
    mempc::tick('o', "open_read " + (found ? key : std::string(path)));
    ++mempc::source_opens;
    if (!found || dospath::is_device_name(key)) return mempc::failed();
    auto it = the_pc.nodes.find(key);
    if (it == the_pc.nodes.end() || it->second.kind != mempc::FILE_NODE) return mempc::failed();
    if (const mempc::Fault* f = mempc::fault(mempc::OPEN_READ_FAILS, key)) {
        mempc::fired(f);
        return mempc::failed();
    }
    mempc::SeenCopy seen;
    seen.source = key;
    the_record.copies.push_back(seen);
    return mempc::add_handle(key, false, static_cast<int>(the_record.copies.size()) - 1);
}

int file_open_write(const char* path) {
    std::string key;
    bool found = the_pc.file_of(path, key);
    mempc::tick('o', "open_write " + (found ? key : std::string(path)));
    if (!found || key.size() <= 3 || dospath::is_device_name(key) || !mempc::is_directory(dospath::parent_of(key))) {
        return mempc::failed();
    }
    auto it = the_pc.nodes.find(key);
    if (it != the_pc.nodes.end() && (it->second.kind != mempc::FILE_NODE || it->second.read_only))
        return mempc::failed();
    if (const mempc::Fault* f = mempc::fault(mempc::OPEN_WRITE_FAILS, key)) {
        mempc::fired(f);
        return mempc::failed();
    }
    const mempc::Fault* old_tail = mempc::fault(mempc::OLD_TAIL_KEPT, key);
    if (old_tail != nullptr && it != the_pc.nodes.end() && !it->second.bytes.empty()) {
        mempc::fired(old_tail);
    } else {
        std::string& bytes = the_pc.nodes[key].bytes;
        auto room = mempc::room().find(mempc::drive_of(key));
        if (room != mempc::room().end()) room->second += mempc::units(bytes.size());
        bytes.clear();
    }
    the_record.opened_for_writing.push_back(key);
    int copy = static_cast<int>(the_record.copies.size()) - 1;
    if (copy >= 0 && the_record.copies[static_cast<size_t>(copy)].dest.empty()) {
        the_record.copies[static_cast<size_t>(copy)].dest = key;
    } else {
        mempc::misuse("destination opened outside a copy: " + key);
    }
    return mempc::add_handle(key, true, copy);
}

int32_t file_read(int handle, void* buf, uint16_t n) {
    mempc::tick('r', "read " + std::to_string(handle));
    mempc::Handle* h = mempc::find(handle, false);
    if (h == nullptr) return mempc::failed();
    the_record.read_sizes.push_back(n);
    const std::string& bytes = the_pc.nodes[h->key].bytes;
    size_t end = bytes.size();
    const mempc::Fault* f = mempc::fault(mempc::CUT_AT, h->key);
    if (f != nullptr && f->param < end) {
        mempc::fired(f);
        end = f->param;
    }
    size_t left = h->pos < end ? end - h->pos : 0;
    size_t take = n < left ? n : left;
    f = mempc::fault(mempc::READ_FAILS_AT, h->key);
    if (f != nullptr && f->param >= h->pos && f->param < h->pos + take) {
        mempc::fired(f);
        return mempc::failed();
    }
    f = mempc::fault(mempc::READ_FAILS_AT_END, h->key);
    if (f != nullptr && take == 0 && n > 0) {
        mempc::fired(f);
        return mempc::failed();
    }
    memcpy(buf, bytes.data() + h->pos, take);
    h->pos += take;
    h->moved += take;
    if (h->pos >= bytes.size() && h->copy >= 0) the_record.copies[static_cast<size_t>(h->copy)].source_read_through = true;
    return static_cast<int32_t>(take);
}

int32_t file_write(int handle, const void* buf, uint16_t n) {
    mempc::tick('x', "file_write " + std::to_string(handle));
    mempc::Handle* h = mempc::find(handle, true);
    if (h == nullptr) return mempc::failed();
    std::string& bytes = the_pc.nodes[h->key].bytes;
    const mempc::Fault* f = mempc::fault(mempc::WRITE_FAILS_AFTER, h->key);
    if (f != nullptr && h->moved + n > f->param) {
        mempc::fired(f);
        return mempc::failed();
    }
    size_t take = n;
    f = mempc::fault(mempc::WRITE_SHORT_AFTER, h->key);
    if (f != nullptr && h->moved + n > f->param) {
        mempc::fired(f);
        take = f->param > h->moved ? f->param - h->moved : 0;
        the_record.failure_returned = true;
    }
    // A full disk takes what fits in its free units and falls short.
    auto room = mempc::room().find(mempc::drive_of(h->key));
    if (room != mempc::room().end()) {
        size_t end = (static_cast<size_t>(mempc::units(bytes.size())) + room->second) * the_pc.room_unit;
        if (h->pos + take > end) {
            take = end > h->pos ? end - h->pos : 0;
            the_record.failure_returned = true;
            the_record.room_ran_out = true;
        }
    }
    f = mempc::fault(mempc::HELD_WRITE_LOST, h->key);
    size_t kept = take;
    if (f != nullptr && h->moved + take > f->param) {
        mempc::fired(f);
        kept = f->param > h->moved ? f->param - h->moved : 0;
        h->held += take - kept;
    }
    // Over what is there: a file that kept its old tail keeps what lies beyond.
    if (bytes.size() < h->pos + kept) {
        if (room != mempc::room().end()) room->second -= mempc::units(h->pos + kept) - mempc::units(bytes.size());
        bytes.resize(h->pos + kept);
    }
    if (kept > 0) memcpy(&bytes[h->pos], buf, kept);
    h->pos += kept;
    h->moved += take;
    return static_cast<int32_t>(take);
}

bool file_close(int handle) {
    auto it = mempc::handles.find(handle);
    if (it == mempc::handles.end()) {
        mempc::tick('c', "close " + std::to_string(handle));
        mempc::misuse("close of unknown handle " + std::to_string(handle));
        mempc::failed();
        return false;
    }
    mempc::Handle h = it->second;
    mempc::tick('c', (h.writing ? "close_write " : "close_read ") + h.key);
    mempc::handles.erase(it);
    --the_record.open_handles;
    if (!h.writing) {
        // Nothing read can be lost by a failed close: no failure of the copy.
        const mempc::Fault* f = mempc::fault(mempc::READER_CLOSE_FAILS, h.key);
        mempc::fired(f);
        return f == nullptr;
    }
    const mempc::Fault* f = mempc::fault(mempc::CLOSE_FAILS, h.key);
    mempc::fired(f);
    bool ok = h.held == 0 && f == nullptr;
    the_pc.spread_to_crossed(h.key);
    if (!ok) mempc::failed();
    if (ok && h.copy >= 0) the_record.copies[static_cast<size_t>(h.copy)].dest_closed_ok = true;
    return ok;
}

int32_t file_size(int handle) {
    auto it = mempc::handles.find(handle);
    mempc::tick('s', "size " + (it != mempc::handles.end() ? it->second.key : std::to_string(handle)));
    mempc::Handle* h = mempc::find(handle, false);
    if (h == nullptr) return mempc::failed();
    h->pos = 0;  // the next read begins at the start again
    return static_cast<int32_t>(the_pc.nodes[h->key].bytes.size());
}

// The fault is a destination's directory entry once written.
int32_t entry_size(const char* path) {
    std::string key;
    bool found = the_pc.file_of(path, key);
    mempc::tick('s', "entry_size " + (found ? key : std::string(path)));
    // Asking whether the DOS's own startup file is there is no failure, and
    // its size is true: it is no file a copy writes.
    const bool own = found && key == std::string("C:\\") + mempc::own_config_of(the_pc.dos);
    if (!found || dospath::is_device_name(key)) return own ? -1 : mempc::failed();
    auto it = the_pc.nodes.find(key);
    if (it == the_pc.nodes.end() || it->second.kind != mempc::FILE_NODE) return own ? -1 : mempc::failed();
    for (const auto& h : mempc::handles) {
        if (h.second.key == key && h.second.writing) mempc::misuse("entry size of a file still open: " + key);
    }
    int32_t size = static_cast<int32_t>(it->second.bytes.size());
    const mempc::Fault* f = mempc::fault(mempc::SIZE_WRONG, key);
    if (f != nullptr && !own) {
        mempc::fired(f);
        the_record.failure_returned = true;
        int32_t off = static_cast<int32_t>(f->param);
        return off == 0 ? -1 : size + off;
    }
    return size;
}

// Asks nothing of the PC: no platform call a break could arrive at.
const char* own_config_name() {
    const char* name = mempc::own_config_of(the_pc.dos);
    return *name != 0 ? name : nullptr;
}

// The DOS program's console: nothing beside the refusal.
void own_config_refused() {}

bool dos_reads_startup_files() { return the_pc.dos != mempc::DOSBOX; }

bool names_one_file(const char* a, const char* b) {
    std::string key_a, key_b;
    const bool found = the_pc.file_of(a, key_a) && the_pc.file_of(b, key_b);
    mempc::tick('s', "names_one_file " + (found ? key_a + " " + key_b : std::string(a) + " " + b));
    if (!found) return false;
    const mempc::Fault* missed = mempc::fault(mempc::SAME_FILE_MISSED, key_a);
    if (missed == nullptr) missed = mempc::fault(mempc::SAME_FILE_MISSED, key_b);
    if (missed != nullptr) {
        mempc::fired(missed);
        return false;
    }
    // One key is one file, the same-file test's answer for the copy in hand.
    const bool same = key_a == key_b;
    if (same && !the_record.copies.empty()) the_record.copies.back().same_file_said = true;
    return same;
}

bool room_for(const char* path, int32_t size) {
    std::string key;
    bool found = the_pc.file_of(path, key);
    mempc::tick('u', "room_for " + (found ? key : std::string(path)));
    if (size < 0 || !found) return true;  // cannot be told
    auto room = mempc::room().find(mempc::drive_of(key));
    if (room == mempc::room().end()) return true;
    auto it = the_pc.nodes.find(key);
    uint32_t held = it != the_pc.nodes.end() && it->second.kind == mempc::FILE_NODE
                        ? mempc::units(it->second.bytes.size())
                        : 0;
    bool fits = mempc::units(static_cast<size_t>(size)) <= room->second + held;
    if (!fits) the_record.room_refused = true;
    return fits;
}

// As the DOS backend lends it: one block of at most 1 KiB at a time.
const uint16_t MEMORY_BLOCK = zelka::MEM_BLOCK;

void* mem_alloc(uint16_t n) {
    mempc::tick('m', "mem_alloc");
    for (const mempc::Fault& f : the_pc.faults) {
        if (f.kind == mempc::ALLOC_FAILS && f.param == static_cast<uint32_t>(mempc::source_opens)) {
            mempc::fired(&f);
            the_record.failure_returned = true;
            return nullptr;
        }
    }
    if (!the_record.buffers.empty() || n > MEMORY_BLOCK) {
        the_record.failure_returned = true;
        return nullptr;
    }
    void* p = ::malloc(n);  // no more than asked for, so that AddressSanitizer sees a write past it
    the_record.buffers.insert(p);
    return p;
}

void mem_free(void* p) {
    mempc::tick('m', "mem_free");
    if (p == nullptr) return;
    if (the_record.buffers.erase(p) == 0) {
        mempc::misuse("free of memory not taken");
        return;
    }
    ::free(p);
}

void far_poke_word(FarPtr at, uint16_t value) {
    if (the_record.console_at_poke < 0) the_record.console_at_poke = static_cast<long>(the_record.console.size());
    the_record.pokes.push_back(mempc::Poke{at.seg, at.off, value});
    char word[8];
    ::snprintf(word, sizeof word, "%04X", value);
    mempc::tick('p', "poke " + mempc::far_text(at) + "=" + word);
}

void commit_disks() {
    the_record.console_at_commit = static_cast<long>(the_record.console.size());
    mempc::tick('y', "commit");
}

void far_call(FarPtr at) {
    the_record.committed_before_far_call = the_record.console_at_commit >= 0;
    the_record.restarted = true;
    mempc::tick('z', "far_call " + mempc::far_text(at));
    if (at.seg != 0xFFFF || at.off != 0) mempc::misuse("far call to another address than the reset entry");
    if (mempc::landing == nullptr) ::abort();
    longjmp(*mempc::landing, 1);
}

void end_process(int status) {
    the_record.ended = true;
    the_record.status = status;
    mempc::tick('q', "end " + std::to_string(status));
    if (mempc::landing == nullptr) ::abort();
    longjmp(*mempc::landing, 1);
}

}  // namespace zelka
