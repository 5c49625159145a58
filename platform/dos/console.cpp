// Console of the DOS backend: standard handles through DOS, the screen
// through the video BIOS.
#include "dosapi.h"
#include "platform.h"

extern "C" uint8_t zelka_read_answer();      // breaks.S
extern "C" volatile uint8_t zelka_break_flag;  // set by the break handlers

namespace zelka {

namespace {

const uint16_t BIOS_DATA = 0x0040;
const uint16_t BDA_COLUMNS = 0x4A;     // word: text columns
const uint16_t BDA_ACTIVE_PAGE = 0x62; // byte
const uint16_t BDA_LAST_ROW = 0x84;    // byte: rows - 1, 0 on old BIOSes
const uint8_t BLINK = 0x80;
const int KEY_ESCAPE = 27;

// int 10h AH=08h: character and attribute (AH) under the cursor of page BH.
uint8_t attribute_under_cursor(uint8_t page) {
    uint16_t ax;
    __asm__ volatile("push %%ebp\n\tint $0x10\n\tpop %%ebp"
                     : "=a"(ax) : "a"(0x0800), "b"(page << 8));
    return static_cast<uint8_t>(ax >> 8);
}

// int 10h AH=06h AL=0: blank the window CH,CL to DH,DL with attribute BH.
void blank_window(uint8_t attribute, uint8_t last_row, uint8_t last_column) {
    __asm__ volatile("push %%ebp\n\tint $0x10\n\tpop %%ebp"
                     : : "a"(0x0600), "b"(attribute << 8), "c"(0),
                         "d"((last_row << 8) | last_column)
                     : "memory");
}

// int 10h AH=02h: cursor of page BH to row DH, column DL.
void set_cursor(uint8_t page, uint8_t row, uint8_t column) {
    __asm__ volatile("push %%ebp\n\tint $0x10\n\tpop %%ebp"
                     : : "a"(0x0200), "b"(page << 8), "d"((row << 8) | column));
}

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
    uint8_t page = dos::far_peek_byte(BIOS_DATA, BDA_ACTIVE_PAGE);
    uint8_t attribute = attribute_under_cursor(page) & static_cast<uint8_t>(~BLINK);
    uint16_t columns = dos::far_peek_word(BIOS_DATA, BDA_COLUMNS);
    uint8_t last_row = dos::far_peek_byte(BIOS_DATA, BDA_LAST_ROW);
    if (last_row == 0) last_row = 24;
    if (columns == 0 || columns > 256) columns = 80;
    blank_window(attribute, last_row, static_cast<uint8_t>(columns - 1));
    set_cursor(page, 0, 0);
}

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
