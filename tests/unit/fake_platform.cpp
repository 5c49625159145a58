#include "fake_platform.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform.h"

namespace fake {

static State* current = nullptr;

State& state() {
    if (current == nullptr) current = new State;
    return *current;
}

void reset() {
    delete current;
    current = new State;
    current->cwd[2] = "";
}

std::string Console::bytes(int handle) const {
    std::string all;
    for (const std::string& w : writes[handle]) all += w;
    return all;
}

namespace {

struct Open {
    std::string path;
    bool writing;
    size_t pos;
    long moved;  // bytes read or written so far
};
std::map<int, Open> open_files;
int next_handle = 5;

std::string key(const char* path) {
    std::string k;
    for (const char* p = path; *p; ++p) {
        char c = *p == '/' ? '\\' : *p;
        k += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return k;
}

}  // namespace
}  // namespace fake

namespace zelka {

using fake::state;

int32_t write_handle(int handle, const void* bytes, uint16_t n) {
    fake::Console& c = state().console;
    long room = c.fail_after[handle];
    if (room == 0) return -1;
    uint16_t take = n;
    if (room > 0 && room < n) take = static_cast<uint16_t>(room);
    if (room > 0) c.fail_after[handle] -= take;
    state().calls.push_back("write " + std::to_string(handle));
    c.writes[handle].push_back(std::string(static_cast<const char*>(bytes), take));
    return take;
}

bool is_char_device(int handle) { return state().console.char_device[handle]; }

void clrscr() { state().calls.push_back("clrscr"); }

int getch() {
    state().calls.push_back("getch");
    std::vector<int>& k = state().keys;
    if (k.empty()) return 27;
    int c = k.front();
    k.erase(k.begin());
    return c;
}

bool delay(uint16_t ms) {
    fake::State& s = state();
    s.calls.push_back("delay " + std::to_string(ms));
    s.delays.push_back(ms);
    if (s.break_in_delay >= 0 && static_cast<int>(s.delays.size()) - 1 == s.break_in_delay) {
        s.break_after_calls = s.break_calls + 1;  // pending from now on
    }
    return !break_pending();
}

void catch_breaks() {
    state().calls.push_back("catch_breaks");
    state().breaks_caught = true;
}

bool break_pending() {
    fake::State& s = state();
    ++s.break_calls;
    return s.break_after_calls >= 0 && s.break_calls >= s.break_after_calls;
}

const char* getenv(const char* name) {
    auto it = state().env.find(name);
    return (*name == 0 || it == state().env.end()) ? nullptr : it->second.c_str();
}

int current_drive() { return state().drive; }

bool current_directory(int drive, char* buf, uint16_t size) {
    auto it = state().cwd.find(drive);
    if (it == state().cwd.end() || it->second.size() + 1 > size) return false;
    for (size_t i = 0; i <= it->second.size(); ++i) buf[i] = it->second.c_str()[i];
    return true;
}

int file_open_read(const char* path) {
    fake::State& s = state();
    std::string k = fake::key(path);
    if (s.faults.open_read_fails || s.files.count(k) == 0) return -1;
    ++s.open_handles;
    fake::open_files[fake::next_handle] = {k, false, 0, 0};
    return fake::next_handle++;
}

int file_open_write(const char* path) {
    fake::State& s = state();
    std::string k = fake::key(path);
    s.calls.push_back("open_write " + k);
    if (s.faults.open_write_fails) return -1;
    s.files[k].clear();
    ++s.open_handles;
    fake::open_files[fake::next_handle] = {k, true, 0, 0};
    return fake::next_handle++;
}

int32_t file_read(int handle, void* buf, uint16_t n) {
    fake::State& s = state();
    auto it = fake::open_files.find(handle);
    if (it == fake::open_files.end() || it->second.writing) return -1;
    s.read_sizes.push_back(n);
    fake::Open& f = it->second;
    long limit = s.faults.read_fails_after;
    if (limit >= 0 && f.moved >= limit) return -1;
    const std::string& data = s.files[f.path];
    size_t take = std::min<size_t>(n, data.size() - std::min(f.pos, data.size()));
    if (limit >= 0) take = std::min<size_t>(take, static_cast<size_t>(limit - f.moved));
    data.copy(static_cast<char*>(buf), take, f.pos);
    f.pos += take;
    f.moved += static_cast<long>(take);
    return static_cast<int32_t>(take);
}

int32_t file_write(int handle, const void* buf, uint16_t n) {
    fake::State& s = state();
    auto it = fake::open_files.find(handle);
    if (it == fake::open_files.end() || !it->second.writing) return -1;
    fake::Open& f = it->second;
    size_t take = n;
    if (s.faults.write_fails_after >= 0 && f.moved >= s.faults.write_fails_after) return -1;
    if (s.faults.write_short_after >= 0) {
        take = std::min<size_t>(n, static_cast<size_t>(std::max(0L, s.faults.write_short_after - f.moved)));
    }
    s.files[f.path].append(static_cast<const char*>(buf), take);
    f.moved += static_cast<long>(take);
    return static_cast<int32_t>(take);
}

bool file_close(int handle) {
    auto it = fake::open_files.find(handle);
    if (it == fake::open_files.end()) return false;
    bool writing = it->second.writing;
    if (writing) state().calls.push_back("close");
    fake::open_files.erase(it);
    --state().open_handles;
    return !(writing && state().faults.close_fails);
}

int32_t file_size(const char* path) {
    auto it = state().files.find(fake::key(path));
    if (it == state().files.end()) return -1;
    return static_cast<int32_t>(it->second.size() + state().faults.size_differs_by);
}

bool same_file(const char* a, const char* b) {
    return fake::key(a) == fake::key(b) && state().files.count(fake::key(a)) != 0;
}

const char* own_config_name() { return state().own_config; }

// Byte-exact room: the file now at path counts as free.
bool room_for(const char* path, int32_t size) {
    fake::State& s = state();
    if (s.faults.free_room < 0 || size < 0) return true;
    auto it = s.files.find(fake::key(path));
    long old = it == s.files.end() ? 0 : static_cast<long>(it->second.size());
    return size <= s.faults.free_room + old;
}

void* mem_alloc(uint16_t n) {
    if (state().faults.alloc_fails) return nullptr;
    ++state().buffers_held;
    return ::malloc(n);
}

void mem_free(void* p) {
    if (p != nullptr) --state().buffers_held;
    ::free(p);
}

namespace {

std::string far_text(FarPtr at) {
    char text[16];
    ::snprintf(text, sizeof text, "%04X:%04X", at.seg, at.off);
    return text;
}

}  // namespace

void far_poke_word(FarPtr at, uint16_t value) {
    char word[8];
    ::snprintf(word, sizeof word, "%04X", value);
    state().calls.push_back("poke " + far_text(at) + "=" + word);
    state().poked[static_cast<unsigned>(at.seg) << 16 | at.off] = value;
}

void commit_disks() {
    state().calls.push_back("commit");
    state().committed = true;
}

void far_call(FarPtr at) {
    fake::State& s = state();
    s.calls.push_back("far_call " + far_text(at));
    s.restarted = true;
    if (s.ending == nullptr) ::abort();
    ::longjmp(*s.ending, 1);
}

void end_process(int status) {
    fake::State& s = state();
    s.calls.push_back("end " + std::to_string(status));
    s.status = status;
    if (s.ending == nullptr) ::abort();
    ::longjmp(*s.ending, 1);
}

}  // namespace zelka
