#include "capture.h"

#include "clib.h"
#include "dosapi.h"
#include "platform.h"

using namespace zelka;

// The program's own code is not linked in: an exit is just the end.
namespace zelka {
void exit(int status) { end_process(status); }
}  // namespace zelka

namespace capture {

const uint16_t NAME_SIZE = 80;

alignas(16) char environment[4096];
char tail[128];
char fcb[37];
char directory[80];
ExecBlock block;

void fail(const char* what, const char* path) {
    write_handle(STDERR_HANDLE, RUNNER, static_cast<uint16_t>(strlen(RUNNER)));
    write_handle(STDERR_HANDLE, ": ", 2);
    write_handle(STDERR_HANDLE, what, static_cast<uint16_t>(strlen(what)));
    write_handle(STDERR_HANDLE, " ", 1);
    write_handle(STDERR_HANDLE, path, static_cast<uint16_t>(strlen(path)));
    write_handle(STDERR_HANDLE, "\r\n", 2);
    end_process(1);
}

SavedHandles redirect_standard(int input, int output) {
    SavedHandles saved = {duplicate(STDIN_HANDLE), duplicate(STDOUT_HANDLE), duplicate(STDERR_HANDLE)};
    force_duplicate(input, STDIN_HANDLE);
    force_duplicate(output, STDOUT_HANDLE);
    force_duplicate(output, STDERR_HANDLE);
    file_close(input);
    file_close(output);
    return saved;
}

void restore_standard(const SavedHandles& saved) {
    force_duplicate(saved.in, STDIN_HANDLE);
    force_duplicate(saved.out, STDOUT_HANDLE);
    force_duplicate(saved.err, STDERR_HANDLE);
    file_close(saved.in);
    file_close(saved.out);
    file_close(saved.err);
}

void file_name(char* name, const char* base, const char* extension) {
    size_t n = strlen(base);
    memcpy(name, base, n);
    name[n] = '.';
    memcpy(name + n + 1, extension, strlen(extension) + 1);
}

int32_t read_file(const char* base, const char* extension, char* buf, uint16_t size) {
    char name[NAME_SIZE];
    file_name(name, base, extension);
    int h = file_open_read(name);
    if (h < 0) return -1;
    int32_t n = file_read(h, buf, size);
    char extra;
    if (n >= 0 && file_read(h, &extra, 1) != 0) n = -1;
    file_close(h);
    return n;
}

int create_file(const char* base, const char* extension) {
    char name[NAME_SIZE];
    file_name(name, base, extension);
    int h = file_open_write(name);
    if (h < 0) fail("cannot create", name);
    return h;
}

char* put_number(char* out, uint32_t n) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

void fill_exec_block(ExecBlock& block, const char* environment, const char* tail, const char* fcb) {
    uint16_t seg = dos::own_segment();
    block.environment = static_cast<uint16_t>(seg + (reinterpret_cast<uint32_t>(environment) >> 4));
    block.tail_off = static_cast<uint16_t>(reinterpret_cast<uint32_t>(tail));
    block.tail_seg = seg;
    block.fcb1_off = block.fcb2_off = static_cast<uint16_t>(reinterpret_cast<uint32_t>(fcb));
    block.fcb1_seg = block.fcb2_seg = seg;
}

void write_result(const char* base, uint16_t flag_before, uint16_t flag_after) {
    uint16_t code = child_return_code();
    char line[64];
    char* p = put_number(line, code & 0xFF);
    *p++ = ' ';
    p = put_number(p, code >> 8);
    *p++ = ' ';
    p = put_number(p, flag_before);
    *p++ = ' ';
    p = put_number(p, flag_after);
    *p++ = '\r';
    *p++ = '\n';
    int rc = create_file(base, "RC");
    file_write(rc, line, static_cast<uint16_t>(p - line));
    file_close(rc);
}

}  // namespace capture
