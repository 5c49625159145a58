// Full-path resolution over any path, current drive and directory: input =
// PC, then one byte for the maximum length, then the path.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fullpath.h"
#include "parser_pc.h"
#include "dos_paths.h"

namespace {

const unsigned char UNWRITTEN = 0xA5;

// Output buffer of exactly `size` bytes, filled so that any write shows.
char* fresh_output(size_t size) {
    char* out = static_cast<char*>(malloc(size));
    memset(out, UNWRITTEN, size);
    return out;
}

bool untouched(const char* out, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(out[i]) != UNWRITTEN) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = parserpc::take_pc(data, size);
    if (at >= size) return 0;
    int maxlen = data[at++];
    size_t used;
    const std::string path = parserpc::take_text(data + at, size - at, &used);
    const size_t room = maxlen > 0 ? static_cast<size_t>(maxlen) : 1;

    std::string want;
    bool ok = dospath::fullpath(mempc::machine().paths(), path, maxlen, want);

    char* in = parserpc::exact_copy(path);
    char* out = fresh_output(room);
    char* got = zelka::_fullpath(out, in, maxlen);
    FUZZ_CHECK(strcmp(in, path.c_str()) == 0);
    FUZZ_CHECK((got != nullptr) == ok);
    if (ok) {
        FUZZ_CHECK(got == out);
        FUZZ_CHECK(want == out);
        size_t n = strlen(out);
        FUZZ_CHECK(n + 1 <= static_cast<size_t>(maxlen));
        FUZZ_CHECK(((out[0] | 0x20) >= 'a' && (out[0] | 0x20) <= 'z') && out[1] == ':');
        // A resolved path resolves to itself, except that a separator still
        // at its end goes too (it ended in a doubled one), "X:/" giving "X:\".
        std::string settled = out;
        if (out[n - 1] == '\\' || out[n - 1] == '/') settled.pop_back();
        if (settled.size() == 2) settled += '\\';
        char* again = fresh_output(room);
        FUZZ_CHECK(zelka::_fullpath(again, out, maxlen) == again && settled == again);
        free(again);
    } else {
        FUZZ_CHECK(untouched(out, room));
    }

    // Input and output in one buffer give the same outcome.
    size_t shared_size = path.size() + 1 > room ? path.size() + 1 : room;
    char* shared = static_cast<char*>(malloc(shared_size));
    memset(shared, UNWRITTEN, shared_size);
    memcpy(shared, path.c_str(), path.size() + 1);
    char* same = zelka::_fullpath(shared, shared, maxlen);
    FUZZ_CHECK((same != nullptr) == ok);
    if (ok) {
        FUZZ_CHECK(want == shared);
    } else {
        FUZZ_CHECK(path == shared);
    }

    // Resolution asks the drives and writes nothing.
    FUZZ_CHECK(mempc::record().misuse.empty() && mempc::record().console.empty());

    free(shared);
    free(out);
    free(in);
    return 0;
}
