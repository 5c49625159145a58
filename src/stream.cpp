#include "stream.h"

#include "platform.h"

namespace zelka {

OutStream cout = {STDOUT_HANDLE, nullptr, MODE_UNKNOWN, false, 0, {}};
OutStream cerr = {STDERR_HANDLE, &cout, MODE_EACH_ITEM, false, 0, {}};

static void write_out(OutStream& o) {
    if (o.held == 0) return;
    uint16_t n = o.held;
    o.held = 0;
    if (o.failed) return;
    if (write_handle(o.handle, o.buffer, n) != n) o.failed = true;
}

static void put_raw(OutStream& o, char c) {
    if (o.held == STREAM_BUFFER) write_out(o);
    if (o.failed) return;
    o.buffer[o.held++] = c;
}

static void put(OutStream& o, char c) {
    if (c == '\n') put_raw(o, '\r');
    put_raw(o, c);
}

static void begin_item(OutStream& o) {
    if (o.first != nullptr) write_out(*o.first);
    if (o.mode == MODE_UNKNOWN) o.mode = is_char_device(o.handle) ? MODE_EACH_ITEM : MODE_HELD;
}

static void end_item(OutStream& o) {
    if (o.mode == MODE_EACH_ITEM) write_out(o);
}

OutStream& operator<<(OutStream& o, const char* text) {
    begin_item(o);
    for (; *text != 0; ++text) put(o, *text);
    end_item(o);
    return o;
}

OutStream& operator<<(OutStream& o, int32_t number) {
    char digits[12];
    int n = 0;
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    begin_item(o);
    if (number < 0) put(o, '-');
    while (n > 0) put(o, digits[--n]);
    end_item(o);
    return o;
}

OutStream& operator<<(OutStream& o, OutStream& (*manip)(OutStream&)) { return manip(o); }

OutStream& endl(OutStream& o) {
    begin_item(o);
    put(o, '\n');
    write_out(o);
    return o;
}

OutStream& flush(OutStream& o) {
    begin_item(o);
    write_out(o);
    return o;
}

void flush_all() {
    write_out(cout);
    write_out(cerr);
}

}  // namespace zelka
