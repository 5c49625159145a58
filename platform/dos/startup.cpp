// Start-up after crt0.S: the environment block copied into our segment, the
// command tail split into argc/argv, main, and the end of the process.
#include "breaks.h"
#include "dosapi.h"
#include "exit.h"
#include "platform.h"
#include "clib.h"

int main(int argc, char** argv);

extern "C" char __environment_copy[];
extern "C" char __stack_top[];
// "Not enough memory." CR LF, in crt0.S.
extern "C" const char no_memory_text[];
extern "C" const char no_memory_end[];

namespace zelka {

namespace {

const int MAX_ARGS = 64;  // a 127-byte tail holds at most 64 words
const uint16_t TAIL_MAX = 127;
const uint16_t SEGMENT_BYTES_MAX = 0xFFF0;

char* arg_vector[MAX_ARGS + 2];
char arg_text[TAIL_MAX + 2];
const char* environment_end;  // first byte after the last entry's terminator
char empty_text[1];

[[noreturn]] void fail_for_memory() {
    write_handle(STDERR_HANDLE, no_memory_text, static_cast<uint16_t>(no_memory_end - no_memory_text));
    end_process(99);
}

// Bytes our memory block offers beyond the segment's start, at most 64 KB.
uint32_t memory_bytes() {
    uint16_t paragraphs = static_cast<uint16_t>(dos::psp_word(dos::PSP_MEMORY_TOP) - dos::own_segment());
    uint32_t bytes = static_cast<uint32_t>(paragraphs) * 16;
    return bytes > SEGMENT_BYTES_MAX ? SEGMENT_BYTES_MAX : bytes;
}

// Copies the environment block (entries, the empty entry, then the count
// word and the program's path of DOS 3 and later) behind the stack, and
// gives the rest of our memory back to DOS. Returns the program's path.
char* copy_environment() {
    char* copy = __environment_copy;
    uint16_t seg = dos::psp_word(dos::PSP_ENVIRONMENT);
    uint16_t size = 0;
    uint16_t entries_size = 0;
    if (seg != 0) {
        // Entries end with an empty one: a zero where an entry would start.
        while (size < 0x8000 && dos::far_peek_byte(seg, size) != 0) {
            while (size < 0x8000 && dos::far_peek_byte(seg, size) != 0) ++size;
            ++size;
        }
        entries_size = size;
        size = static_cast<uint16_t>(entries_size + 1);
        if (dos::far_peek_word(seg, size) != 0) {
            size += 2;
            while (size < 0x8000 && dos::far_peek_byte(seg, size) != 0) ++size;
            ++size;
        }
    }
    uint32_t needed = reinterpret_cast<uint32_t>(copy) + size + 1;
    if (needed > memory_bytes()) fail_for_memory();
    if (seg != 0) dos::far_copy_in(copy, seg, 0, size);
    copy[size] = 0;  // a terminator even for a block cut short
    environment_end = copy + entries_size;
    dos::resize_memory(static_cast<uint16_t>((needed + 15) / 16));
    if (seg == 0 || size <= entries_size + 3) return empty_text;
    return copy + entries_size + 3;
}

bool is_separator(char c) { return c == ' ' || c == '\t'; }

// Splits the command tail the way DOS C programs do: blanks and tabs
// separate words, double quotes group blanks into a word and are dropped.
int split_tail(char** argv) {
    uint16_t length = dos::psp_byte(dos::PSP_TAIL_LENGTH);
    if (length > TAIL_MAX) length = TAIL_MAX;
    static char tail[TAIL_MAX + 1];  // off the stack: the frame stays within short displacements
    dos::far_copy_in(tail, dos::own_segment(), dos::PSP_TAIL, length);
    for (uint16_t i = 0; i < length; ++i) {
        if (tail[i] == '\r') length = i;
    }
    int argc = 1;
    char* out = arg_text;
    uint16_t i = 0;
    while (true) {
        while (i < length && is_separator(tail[i])) ++i;
        if (i == length || argc > MAX_ARGS) break;
        argv[argc++] = out;
        bool quoted = false;
        while (i < length && (quoted || !is_separator(tail[i]))) {
            if (tail[i] == '"') {
                quoted = !quoted;
            } else {
                *out++ = tail[i];
            }
            ++i;
        }
        *out++ = 0;
    }
    argv[argc] = nullptr;
    return argc;
}

}  // namespace

const char* getenv(const char* name) {
    if (name == nullptr || name[0] == 0) return nullptr;
    for (const char* entry = __environment_copy; entry < environment_end && *entry != 0;) {
        const char* n = name;
        const char* e = entry;
        while (*n != 0 && *n == *e) ++n, ++e;
        if (*n == 0 && *e == '=') return e + 1;
        while (*entry != 0) ++entry;
        ++entry;
    }
    return nullptr;
}

void end_process(int status) {
    release_breaks();
    dos::terminate(static_cast<uint8_t>(status));
}

}  // namespace zelka

extern "C" [[noreturn]] void zelka_dos_start() {
    using namespace zelka;
    arg_vector[0] = copy_environment();
    int argc = split_tail(arg_vector);
    exit(main(argc, arg_vector));
}
