#include "stream.h"

#include "clib.h"
#include "messages.h"
#include "platform.h"

namespace zelka {

static char cout_buffer[STREAM_BUFFER];
static char cerr_buffer[STREAM_BUFFER];
OutStream cout = {STDOUT_HANDLE, nullptr, MODE_UNKNOWN, false, 0, cout_buffer};
OutStream cerr = {STDERR_HANDLE, &cout, MODE_EACH_ITEM, false, 0, cerr_buffer};

static void write_out(OutStream& o) {
    if (o.held == 0) return;
    uint16_t n = o.held;
    o.held = 0;
    if (o.failed) return;
    if (write_handle(o.handle, o.buffer, n) != n) o.failed = true;
}

// Bytes into the buffer a run at a time, written out each time it is full;
// nothing is kept after a failed write.
static void put_run(OutStream& o, const char* bytes, uint16_t n) {
    while (n > 0) {
        if (o.held == STREAM_BUFFER) write_out(o);
        if (o.failed) return;
        uint16_t room = static_cast<uint16_t>(STREAM_BUFFER - o.held);
        uint16_t take = n < room ? n : room;
        memcpy(o.buffer + o.held, bytes, take);
        o.held = static_cast<uint16_t>(o.held + take);
        bytes += take;
        n = static_cast<uint16_t>(n - take);
    }
}

// Text in text mode: the runs between newlines as they are, each newline
// as CR LF. Returns its terminator.
static const char* put_text(OutStream& o, const char* text) {
    while (true) {
        const char* end = text;
        while (*end != 0 && *end != '\n') ++end;
        put_run(o, text, static_cast<uint16_t>(end - text));
        if (*end == 0) return end;
        put_run(o, "\r\n", 2);
        text = end + 1;
    }
}

static void begin_item(OutStream& o) {
    if (o.first != nullptr) write_out(*o.first);
    if (o.mode == MODE_UNKNOWN) o.mode = is_char_device(o.handle) ? MODE_EACH_ITEM : MODE_HELD;
}

static void end_item(OutStream& o) {
    if (o.mode == MODE_EACH_ITEM) write_out(o);
}

// Every item through put_item, its one body (size_rules.h): a text with no
// lead; a number, and endl's CR LF, as a lead with no text.
OutStream& operator<<(OutStream& o, const char* text) {
    put_item(o, text, 0, text);
    return o;
}

const char* put_item(OutStream& o, const char* lead, uint16_t n, const char* text) {
    begin_item(o);
    put_run(o, lead, n);
    const char* end = put_text(o, text);
    end_item(o);
    return end + 1;
}

OutStream& operator<<(OutStream& o, int32_t number) {
    // Filled from the end: sign and digits in reading order.
    static char text[12];  // static: size_rules.h
    char* first = text + sizeof text;
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    do {
        *--first = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (number < 0) *--first = '-';
    put_item(o, first, static_cast<uint16_t>(text + sizeof text - first), "");
    return o;
}

OutStream& operator<<(OutStream& o, OutStream& (*manip)(OutStream&)) { return manip(o); }

OutStream& endl(OutStream& o) {
    put_item(o, "\r\n", 2, "");
    write_out(o);
    return o;
}

OutStream& flush(OutStream& o) {
    begin_item(o);
    write_out(o);
    return o;
}

OutStream& error_report() { return cerr << ErrorMarker; }

void flush_all() {
    write_out(cout);
    write_out(cerr);
}

void reset_streams() {
    cout = OutStream{STDOUT_HANDLE, nullptr, MODE_UNKNOWN, false, 0, cout_buffer};
    cerr = OutStream{STDERR_HANDLE, &cout, MODE_EACH_ITEM, false, 0, cerr_buffer};
}

}  // namespace zelka
