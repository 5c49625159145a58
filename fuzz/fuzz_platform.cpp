#include "fuzz_platform.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform.h"
#include "reference.h"
#include "stream.h"

namespace fuzzpc {

namespace {

Pc the_pc;
jmp_buf* landing = nullptr;
int end_status = 0;

}  // namespace

Pc& pc() { return the_pc; }

size_t take_pc(const uint8_t* data, size_t size) {
    the_pc = Pc();
    size_t i = 0;
    if (i < size && data[i] != 0) the_pc.drive = data[i++] % 26;
    if (i < size && data[i] != 0) {
        the_pc.drives = data[i] & 0xFE;
        the_pc.stdout_is_device = (data[i] & 1) != 0;
        ++i;
    }
    the_pc.drives |= 1u << the_pc.drive;
    while (i < size && data[i] != 0) {
        if (the_pc.cwd.size() < CURDIR_MAX) the_pc.cwd += static_cast<char>(data[i]);
        ++i;
    }
    return i < size ? i + 1 : i;
}

std::string take_text(const uint8_t* data, size_t size, size_t* used) {
    size_t n = 0;
    while (n < size && data[n] != 0) ++n;
    *used = n < size ? n + 1 : n;
    return std::string(reinterpret_cast<const char*>(data), n);
}

bool run(void (*fn)(void*), void* arg, int* status) {
    zelka::reset_streams();
    jmp_buf here;
    if (setjmp(here) != 0) {
        landing = nullptr;
        *status = end_status;
        return false;
    }
    landing = &here;
    fn(arg);
    landing = nullptr;
    return true;
}

char* exact_copy(const std::string& text) {
    char* p = static_cast<char*>(::malloc(text.size() + 1));
    memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

}  // namespace fuzzpc

// The reference resolves paths against the same drives.
const ref::Drives& ref::drives() {
    static ref::Drives d;
    d = ref::Drives{fuzzpc::the_pc.drive, fuzzpc::the_pc.drives, fuzzpc::the_pc.cwd};
    return d;
}

// ---- The platform ------------------------------------------------------------
// Whatever the readers and full-path resolution must never touch aborts.

namespace zelka {

using fuzzpc::the_pc;

int32_t write_handle(int handle, const void* bytes, uint16_t n) {
    FUZZ_CHECK(handle == STDOUT_HANDLE || handle == STDERR_HANDLE);
    the_pc.console[handle].append(static_cast<const char*>(bytes), n);
    return n;
}

bool is_char_device(int handle) { return handle == STDERR_HANDLE || the_pc.stdout_is_device; }

void clrscr() {}

int getch() { fuzz_check_failed("getch called", __FILE__, __LINE__); }

bool delay(uint16_t) { fuzz_check_failed("delay called", __FILE__, __LINE__); }

void catch_breaks() {}
bool break_pending() { return false; }

const char* getenv(const char* name) {
    if (name == nullptr || *name == 0) return nullptr;
    static char* value = nullptr;
    ::free(value);
    value = nullptr;
    if (strcmp(name, "BOOTDIR") != 0 || !the_pc.has_bootdir) return nullptr;
    value = fuzzpc::exact_copy(the_pc.bootdir);
    return value;
}

int current_drive() { return the_pc.drive; }

bool current_directory(int drive, char* buf, uint16_t size) {
    if (drive < 0 || drive >= 26 || (the_pc.drives & (1u << drive)) == 0) return false;
    const std::string dir = drive == the_pc.drive ? the_pc.cwd : std::string();
    if (dir.size() + 1 > size) return false;
    memcpy(buf, dir.c_str(), dir.size() + 1);
    return true;
}

int file_open_read(const char*) { fuzz_check_failed("file opened", __FILE__, __LINE__); }
int file_open_write(const char*) { fuzz_check_failed("file opened", __FILE__, __LINE__); }
int32_t file_read(int, void*, uint16_t) { return -1; }
int32_t file_write(int, const void*, uint16_t) { return -1; }
bool file_close(int) { return false; }
bool same_file(const char*, const char*) { return false; }
int32_t file_size(const char*) { return -1; }
bool room_for(const char*, int32_t) { return true; }
const char* own_config_name() { return nullptr; }

void* mem_alloc(uint16_t n) { return ::malloc(n); }
void mem_free(void* p) { ::free(p); }

void far_poke_word(FarPtr, uint16_t) { fuzz_check_failed("BIOS data area written", __FILE__, __LINE__); }
void commit_disks() {}
void far_call(FarPtr) { fuzz_check_failed("reset entry called", __FILE__, __LINE__); }

void end_process(int status) {
    FUZZ_CHECK(fuzzpc::landing != nullptr);
    fuzzpc::end_status = status;
    longjmp(*fuzzpc::landing, 1);
}

}  // namespace zelka
