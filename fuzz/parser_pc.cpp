#include "parser_pc.h"

#include <string>


namespace parserpc {

namespace {

[[noreturn]] void forbidden_call(const char* name) {
    const std::string what = std::string(name) + " called";
    fuzz_check_failed(what.c_str(), __FILE__, __LINE__);
}

}  // namespace

size_t take_pc(const uint8_t* data, size_t size) {
    mempc::Pc pc;
    pc.char_device[1] = false;
    size_t i = 0;
    if (i < size && data[i] != 0) pc.drive = data[i++] % 26;
    if (i < size && data[i] != 0) {
        pc.drives = data[i] & 0xFE;
        pc.char_device[1] = (data[i] & 1) != 0;
        ++i;
    }
    pc.drives |= 1u << pc.drive;
    while (i < size && data[i] != 0) {
        if (pc.cwd.size() < dospath::CURDIR_MAX) pc.cwd += static_cast<char>(data[i]);
        ++i;
    }
    mempc::begin_run(pc);
    mempc::forbid({"getch", "delay", "open_read", "open_write", "read", "file_write", "close", "close_read",
                   "close_write", "size", "entry_size", "room_for", "names_one_file", "mem_alloc", "mem_free", "poke", "commit",
                   "far_call"},
                  forbidden_call);
    return i < size ? i + 1 : i;
}

std::string take_text(const uint8_t* data, size_t size, size_t* used) {
    size_t n = 0;
    while (n < size && data[n] != 0) ++n;
    *used = n < size ? n + 1 : n;
    return std::string(reinterpret_cast<const char*>(data), n);
}

bool run(void (*fn)(void*), void* arg, int* status) {
    bool returned = mempc::run(fn, arg);
    const mempc::Record& r = mempc::record();
    FUZZ_CHECK(r.misuse.empty());
    FUZZ_CHECK(!r.restarted);
    *status = r.status;
    return returned;
}

}  // namespace parserpc
