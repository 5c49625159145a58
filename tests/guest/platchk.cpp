// PLATCHK: exercises the DOS backend piece by piece and prints what it saw,
// for the DOSBox tests. The first argument names the check:
//
//   ARGS             argc, then every argv entry in brackets
//   ENV name...      getenv of each name ("" for an empty one)
//   DELAY ms         BIOS clock ticks (18.2 a second) spent in delay(ms)
//   VECTORS          the vectors of int 1Bh, 23h and 24h
//   CATCH            catch_breaks(): which of them now point into our segment
//   BREAK how        catch_breaks(), then a break the way named (KEY: Ctrl-C
//                    stored in the BIOS keyboard buffer, CTRLBREAK: the word
//                    the BIOS stores for Ctrl-Break, INT1B, INT23), then what
//                    break_pending() and a 5-second delay() say
//   STUFF            stores Ctrl-C in the BIOS keyboard buffer, for the next program
//   BEHIND           catch_breaks(), then x, Ctrl-C, y, Ctrl-Break, z stored in
//                    the BIOS keyboard buffer: break_pending() and the keys left
//   RING             a ring staged in the BIOS keyboard buffer whose keys wrap
//                    past its end, a Ctrl-C after the wrap: break_pending(),
//                    the keys left and the word after the ring
//   GETCH            catch_breaks(), two getch(), a break (int 1Bh), one more
//                    getch(): the three codes
//   CRITICAL         the answer of the int 24h handler
//   CRITICALS        for each set of answers DOS allows: the handler's answer,
//                    whether int 1Bh is back as before catch_breaks(), and
//                    whether a break is pending
//   SCREEN           fills the screen, clears it, reports what is left
//   HEAP             allocations until the pool is used up, and after freeing
//   DRIVES           current drive and directories, valid and not
//   FILES            "wb" opening, reading, and the same-file test
#include <stdint.h>

#include "clib.h"
#include "dosapi.h"
#include "platform.h"

namespace zelka {
void exit(int status) { end_process(status); }
}  // namespace zelka

extern "C" volatile uint8_t zelka_break_flag;

using namespace zelka;

namespace {

void put(const char* s) { write_handle(STDOUT_HANDLE, s, static_cast<uint16_t>(strlen(s))); }

void put_number(int32_t n) {
    char digits[12];
    int count = 0;
    uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    do {
        digits[count++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (n < 0) put("-");
    char one[2] = {0, 0};
    while (count > 0) {
        one[0] = digits[--count];
        put(one);
    }
}

void put_hex(uint16_t n) {
    const char* hex = "0123456789ABCDEF";
    char text[5] = {hex[n >> 12], hex[(n >> 8) & 15], hex[(n >> 4) & 15], hex[n & 15], 0};
    put(text);
}

void line() { put("\r\n"); }

bool same(const char* a, const char* b) { return strlen(a) == strlen(b) && memcmp(a, b, strlen(a)) == 0; }

int32_t number(const char* s) {
    int32_t n = 0;
    while (*s >= '0' && *s <= '9') n = n * 10 + (*s++ - '0');
    return n;
}

uint16_t bios_ticks() { return dos::far_peek_word(0x0040, 0x006C); }

// Waits for the next clock tick, so that a measurement starts on its edge.
uint16_t next_tick() {
    uint16_t t = bios_ticks();
    while (bios_ticks() == t) {
    }
    return bios_ticks();
}

void check_args(int argc, char** argv) {
    put("argc=");
    put_number(argc);
    line();
    for (int i = 0; i < argc; ++i) {
        put("[");
        put(argv[i]);
        put("]");
        line();
    }
    put(argv[argc] == nullptr ? "end" : "no end");
    line();
}

void check_env(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        const char* v = getenv(argv[i]);
        put(argv[i]);
        put(v == nullptr ? " null" : " [");
        if (v != nullptr) {
            put(v);
            put("]");
        }
        line();
    }
}

void check_delay(uint16_t ms) {
    uint16_t start = next_tick();
    bool whole = delay(ms);
    put_number(static_cast<uint16_t>(bios_ticks() - start));
    put(whole ? "" : " cut short");
    line();
}

// int 16h AH=05h: stores the key CX (scan code, character) in the BIOS
// keyboard buffer as if it had been typed.
void store_key(uint16_t key) {
    uint16_t ax;
    __asm__ volatile("int $0x16" : "=a"(ax) : "a"(0x0500), "c"(key) : "cc");
}

const uint8_t BREAK_VECTORS[] = {0x1B, 0x23, 0x24};

void check_vectors() {
    for (uint8_t v : BREAK_VECTORS) {
        uint32_t vector = dos::get_vector(v);
        put_hex(v);
        put(" ");
        put_hex(static_cast<uint16_t>(vector >> 16));
        put(":");
        put_hex(static_cast<uint16_t>(vector));
        line();
    }
}

void check_catch() {
    catch_breaks();
    for (uint8_t v : BREAK_VECTORS) {
        put_hex(v);
        put(dos::get_vector(v) >> 16 == dos::own_segment() ? " ours" : " not ours");
        line();
    }
}

void report(const char* what, bool ok);

void check_break(const char* how) {
    catch_breaks();
    report("pending before", break_pending());
    store_key(0x2D78);  // 'x'
    uint16_t key = 0;
    report("pending with x waiting", break_pending());
    report("x left in the buffer", dos::peek_key(&key) && key == 0x2D78);
    dos::take_key();
    if (same(how, "KEY")) store_key(0x2E03);
    if (same(how, "CTRLBREAK")) store_key(0x0000);
    if (same(how, "INT1B")) __asm__ volatile("int $0x1B" : : : "memory");
    if (same(how, "INT23")) __asm__ volatile("int $0x23" : : : "memory");
    report("pending after", break_pending());
    report("buffer empty", !dos::peek_key(&key));
    report("still pending", break_pending());
    put("delay 5000: ");
    check_delay(5000);
}

// int 24h as DOS calls it: AH the error's kind and allowed answers (here
// a write error on a disk, Fail allowed), AL the drive.
void check_critical() {
    catch_breaks();
    uint16_t ax;
    __asm__ volatile("push %%ebp\n\tint $0x24\n\tpop %%ebp" : "=a"(ax) : "a"(0x3902), "D"(0) : "memory");
    put("answer ");
    put_number(ax & 0xFF);
    line();
}

void check_behind() {
    catch_breaks();
    const uint16_t keys[] = {0x2D78, 0x2E03, 0x1579, 0x0000, 0x2C7A};
    for (uint16_t key : keys) store_key(key);
    report("pending", break_pending());
    put("left");
    uint16_t key;
    while (dos::peek_key(&key)) {
        put(" ");
        put_hex(key);
        dos::take_key();
    }
    line();
}

// A ring of 8 slots, 0040:001E up to 002E, staged in the BIOS keyboard
// buffer with interrupts off: a, b and c in its last three slots, then
// Ctrl-C and d from its start. The word after the ring (002E) is no slot:
// zero, as a Ctrl-Break would be, so a walk that takes it for one drops a
// key or writes there. The BIOS's own ring is put back afterwards.
void check_ring() {
    const uint16_t BDA = 0x40, START = 0x1E, END = 0x2E;
    const uint16_t pointers[] = {0x80, 0x82, 0x1A, 0x1C};
    uint16_t saved_pointers[4], saved_words[16];
    __asm__ volatile("cli" : : : "memory");
    for (int i = 0; i < 4; ++i) saved_pointers[i] = dos::far_peek_word(BDA, pointers[i]);
    for (int i = 0; i < 16; ++i) saved_words[i] = dos::far_peek_word(BDA, static_cast<uint16_t>(0x1E + 2 * i));
    const uint16_t staged[] = {START, END, 0x28, 0x22};
    for (int i = 0; i < 4; ++i) far_poke_word({BDA, pointers[i]}, staged[i]);
    const uint16_t ring[] = {0x2E03, 0x2064, 0x1111, 0x1111, 0x1111, 0x1E61, 0x3062, 0x2E63, 0x0000};
    for (int i = 0; i < 9; ++i) far_poke_word({BDA, static_cast<uint16_t>(START + 2 * i)}, ring[i]);
    const bool pending = break_pending();
    __asm__ volatile("cli" : : : "memory");
    const uint16_t head = dos::far_peek_word(BDA, 0x1A), tail = dos::far_peek_word(BDA, 0x1C);
    const uint16_t after = dos::far_peek_word(BDA, END);
    uint16_t left[8];
    int count = 0;
    for (uint16_t at = head; at != tail && count < 8; at = at + 2 == END ? START : at + 2) {
        left[count++] = dos::far_peek_word(BDA, at);
    }
    for (int i = 0; i < 4; ++i) far_poke_word({BDA, pointers[i]}, saved_pointers[i]);
    for (int i = 0; i < 16; ++i) far_poke_word({BDA, static_cast<uint16_t>(0x1E + 2 * i)}, saved_words[i]);
    __asm__ volatile("sti" : : : "memory");
    report("pending", pending);
    put("left");
    for (int i = 0; i < count; ++i) {
        put(" ");
        put_hex(left[i]);
    }
    line();
    put("after the ring ");
    put_hex(after);
    line();
}

// A pending break ends the wait for a key (27), a Ctrl-C read is a key.
void check_getch() {
    catch_breaks();
    put_number(getch());
    put(" ");
    put_number(getch());
    __asm__ volatile("int $0x1B" : : : "memory");
    put(" ");
    put_number(getch());
    line();
}

// AH bit 3: Fail allowed, bit 4: Retry, bit 5: Ignore; bit 0: a write.
void check_criticals() {
    const uint32_t before = dos::get_vector(0x1B);
    const uint8_t answers[] = {0x38, 0x08, 0x30, 0x10, 0x20, 0x00};
    for (uint8_t allowed : answers) {
        catch_breaks();
        zelka_break_flag = 0;
        uint16_t ax;
        __asm__ volatile("push %%ebp\n\tint $0x24\n\tpop %%ebp"
                         : "=a"(ax) : "a"(static_cast<uint16_t>((allowed | 1) << 8 | 2)), "D"(0) : "memory");
        put_hex(allowed);
        put(" answer ");
        put_number(ax & 0xFF);
        put(dos::get_vector(0x1B) == before ? " int 1Bh back" : " int 1Bh ours");
        put(break_pending() ? " pending" : " not pending");
        line();
        dos::set_vector(0x1B, before);
        zelka_break_flag = 0;
    }
}

void check_screen() {
    const uint16_t video = 0xB800;
    uint16_t columns = dos::far_peek_word(0x40, 0x4A);
    uint8_t last_row = dos::far_peek_byte(0x40, 0x84);
    uint16_t cells = static_cast<uint16_t>(columns * (last_row + 1));
    // Blinking yellow on red everywhere, the cursor somewhere in the middle.
    for (uint16_t i = 0; i < cells; ++i) far_poke_word({video, static_cast<uint16_t>(i * 2)}, 0xCE58);
    __asm__ volatile("push %%ebp\n\tint $0x10\n\tpop %%ebp" : : "a"(0x0200), "b"(0), "d"(0x0C28));
    clrscr();
    uint16_t left = 0, first = 0;
    for (uint16_t i = 0; i < cells; ++i) {
        uint16_t cell = dos::far_peek_word(video, static_cast<uint16_t>(i * 2));
        if (i == 0) first = cell;
        if (cell != first) ++left;
    }
    uint16_t dx;
    __asm__ volatile("push %%ebp\n\tint $0x10\n\tpop %%ebp" : "=d"(dx) : "a"(0x0300), "b"(0) : "ecx");
    put("cells=");
    put_number(cells);
    put(" cell=");
    put_hex(first);
    put(" different=");
    put_number(left);
    put(" cursor=");
    put_hex(dx);
    line();
}

// One block of 1024 bytes, lent whole: nothing else while it is out, the
// same again once it is back, never more than 1024 bytes.
void check_heap() {
    void* a = mem_alloc(1024);
    put(a != nullptr ? "first 1024: yes" : "first 1024: no");
    line();
    put(mem_alloc(1) == nullptr ? "while lent, 1: none" : "while lent, 1: given");
    line();
    mem_free(nullptr);
    put(mem_alloc(1) == nullptr ? "after freeing null, 1: none" : "after freeing null, 1: given");
    line();
    if (a != nullptr) memset(a, 0x5A, 1024);
    mem_free(a);
    void* b = mem_alloc(1024);
    put(b != nullptr && b == a ? "after freeing, 1024: the same" : "after freeing, 1024: other");
    line();
    mem_free(b);
    put(mem_alloc(1025) == nullptr ? "1025: none" : "1025: given");
    line();
    put(mem_alloc(60000) == nullptr ? "60000: none" : "60000: given");
    line();
}

void check_drives() {
    put("drive=");
    put_number(current_drive());
    line();
    char buf[80];
    put(current_directory(2, buf, sizeof buf) ? "C: [" : "C: failed");
    if (current_directory(2, buf, sizeof buf)) {
        put(buf);
        put("]");
    }
    line();
    put(current_directory(2, buf, 4) ? "C: in 4 bytes: given" : "C: in 4 bytes: failed");
    line();
    put(current_directory(16, buf, sizeof buf) ? "Q: given" : "Q: failed");
    line();
    put(current_directory(-1, buf, sizeof buf) ? "-1: given" : "-1: failed");
    line();
}

void report(const char* what, bool ok) {
    put(what);
    put(ok ? ": yes" : ": no");
    line();
}

int32_t size_by_reading(const char* path) {
    int h = file_open_read(path);
    if (h < 0) return -1;
    char buf[64];
    int32_t total = 0, n;
    while ((n = file_read(h, buf, sizeof buf)) > 0) total += n;
    file_close(h);
    return total;
}

void check_files() {
    // An existing file is cut to nothing and written anew.
    int h = file_open_write("OLD.TXT");
    report("open OLD.TXT for writing", h >= 0);
    report("write 3 bytes", file_write(h, "abc", 3) == 3);
    report("close", file_close(h));
    put("OLD.TXT size ");
    put_number(size_by_reading("OLD.TXT"));
    put(", directory entry ");
    put_number(entry_size("OLD.TXT"));
    line();
    h = file_open_write("NEW.TXT");
    report("create NEW.TXT", h >= 0 && file_close(h));
    put("NEW.TXT size ");
    put_number(size_by_reading("NEW.TXT"));
    line();
    // Sized while open, as a copy sizes its source, and again after a part
    // was read: the whole file each time, and the reads begin again at its
    // start. Its name names one file with itself and with others that
    // name it.
    static const char open_name[] = "OLD.TXT";
    h = file_open_read(open_name);
    report("OLD.TXT and its name: one file", names_one_file(open_name, open_name));
    report("and c:\\sub\\..\\old.txt", names_one_file(open_name, "c:\\sub\\..\\old.txt"));
    // Its last part after a colon or a slash: the same first letter.
    report("and C:OLD.TXT", names_one_file(open_name, "C:OLD.TXT"));
    report("and sub/../OLD.TXT", names_one_file("sub/../OLD.TXT", open_name));
    report("and OLDER.TXT", names_one_file(open_name, "OLDER.TXT"));
    report("and NEW.TXT", names_one_file(open_name, "NEW.TXT"));
    report("and SUB", names_one_file(open_name, "SUB"));
    put("size ");
    put_number(file_size(h));
    char first[8] = {};
    put(", read ");
    put_number(file_read(h, first, 2));
    put(", size ");
    put_number(file_size(h));
    put(", then read ");
    put_number(file_read(h, first, sizeof first));
    put(" [");
    put(first);
    put("]");
    report(", then closed", file_close(h));
    put("entry sizes of SUB, MISSING.TXT, NUL: ");
    put_number(entry_size("SUB"));
    put(" ");
    put_number(entry_size("MISSING.TXT"));
    put(" ");
    put_number(entry_size("NUL"));
    line();
    report("write into a missing directory", file_open_write("NODIR\\X.TXT") >= 0);
    report("write over a directory", file_open_write("SUB") >= 0);
    report("read a directory", file_open_read("SUB") >= 0);
    report("read a missing file", file_open_read("MISSING.TXT") >= 0);
    report("read NUL", file_open_read("NUL") >= 0);
    report("read C:\\SUB\\CON.BAT", file_open_read("C:\\SUB\\CON.BAT") >= 0);
    report("close an invalid handle", file_close(-1));
}

}  // namespace

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    if (same(what, "ARGS")) check_args(argc, argv);
    else if (same(what, "ENV")) check_env(argc, argv);
    else if (same(what, "DELAY") && argc > 2) check_delay(static_cast<uint16_t>(number(argv[2])));
    else if (same(what, "VECTORS")) check_vectors();
    else if (same(what, "CATCH")) check_catch();
    else if (same(what, "BREAK") && argc > 2) check_break(argv[2]);
    else if (same(what, "STUFF")) store_key(0x2E03);
    else if (same(what, "CRITICAL")) check_critical();
    else if (same(what, "CRITICALS")) check_criticals();
    else if (same(what, "BEHIND")) check_behind();
    else if (same(what, "RING")) check_ring();
    else if (same(what, "GETCH")) check_getch();
    else if (same(what, "SCREEN")) check_screen();
    else if (same(what, "HEAP")) check_heap();
    else if (same(what, "DRIVES")) check_drives();
    else if (same(what, "FILES")) check_files();
    else return 2;
    return 0;
}
