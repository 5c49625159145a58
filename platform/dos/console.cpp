// Console of the DOS backend: standard handles through DOS, the screen
// through the video BIOS.
#include "dosapi.h"
#include "entries.h"
#include "platform.h"

namespace zelka {

namespace {

const uint8_t BLINK = 0x80;

}  // namespace

int32_t write_handle(int handle, const void* bytes, uint16_t n) {
    dos::Result r = dos::write(static_cast<uint16_t>(handle), bytes, n);
    return r.failed ? -1 : r.ax;
}

bool is_char_device(int handle) {
    dos::Result r = dos::device_info(static_cast<uint16_t>(handle));
    return !r.failed && (r.ax & dos::DEVICE_IS_CHAR) != 0;
}

void clrscr() {
    uint8_t page = dos::bda_byte(BDA_ACTIVE_PAGE);
    uint8_t attribute = dos::attribute_under_cursor(page) & static_cast<uint8_t>(~BLINK);
    uint16_t columns = dos::bda_word(BDA_COLUMNS);
    uint8_t last_row = dos::bda_byte(BDA_LAST_ROW);
    if (last_row == 0) last_row = 24;
    if (columns == 0 || columns > 256) columns = 80;
    dos::blank_window(attribute, last_row, static_cast<uint8_t>(columns - 1));
    dos::set_cursor(page, 0, 0);
}

// In timer.S, where its 32-bit arithmetic takes half the bytes.
bool delay(uint16_t ms) { return zelka_delay(ms); }

int getch() {
    // At the end of a file, or on NUL, AH=07h would not wait but hand back a
    // stale byte: nobody is there to confirm anything.
    dos::Result info = dos::device_info(STDIN_HANDLE);
    bool device = !info.failed && (info.ax & dos::DEVICE_IS_CHAR) != 0;
    if (device && (info.ax & dos::DEVICE_IS_NUL) != 0) return KEY_ESCAPE;
    if (!device) {
        dos::Result status = dos::input_status(STDIN_HANDLE);
        if (status.failed || status.ax == 0) return KEY_ESCAPE;
    }
    // AH=07h makes no break test, so Ctrl-C typed as the answer is a key;
    // a break noted before or while it waits (Ctrl-Break) is the end.
    uint8_t key = zelka_read_answer();
    return zelka_break_flag != 0 ? KEY_ESCAPE : key;
}

}  // namespace zelka
