// The millisecond wait: the AT BIOS wait service where there is one, the
// programmable interval timer otherwise.
#include "dosapi.h"
#include "platform.h"
#include "timer.h"

namespace zelka {

namespace {

const uint16_t PIT_CHANNEL0 = 0x40;
const uint16_t PIT_CONTROL = 0x43;
const uint8_t LATCH_CHANNEL0 = 0x00;
const uint32_t PIT_CLOCKS_PER_MS = 1193;  // 1.193182 MHz

// int 15h AH=86h: wait CX:DX microseconds. False (carry) where unsupported.
bool bios_wait(uint32_t microseconds) {
    uint16_t ax;
    bool cf;
    __asm__ volatile("int $0x15" : "=a"(ax), "=@ccc"(cf)
                     : "a"(0x8600), "c"(microseconds >> 16), "d"(microseconds & 0xFFFF)
                     : "memory");
    (void)ax;
    return !cf;
}

// Ports 43h and 40h: latch channel 0 and read its count, low byte first.
uint16_t read_pit_count() {
    uint8_t low, high;
    __asm__ volatile("outb %%al, %w1" : : "a"(LATCH_CHANNEL0), "Nd"(PIT_CONTROL));
    __asm__ volatile("inb %w1, %%al" : "=a"(low) : "Nd"(PIT_CHANNEL0));
    __asm__ volatile("inb %w1, %%al" : "=a"(high) : "Nd"(PIT_CHANNEL0));
    return static_cast<uint16_t>((high << 8) | low);
}

// In the BIOS's square-wave mode the count steps down by two each clock;
// in rate-generator mode by one, and then odd counts show up at once.
bool counts_in_twos() {
    for (int i = 0; i < 64; ++i) {
        if (read_pit_count() & 1) return false;
    }
    return true;
}

}  // namespace

void pit_delay(uint16_t ms) {
    uint32_t remaining = ms * PIT_CLOCKS_PER_MS * (counts_in_twos() ? 2 : 1);
    uint16_t last = read_pit_count();
    while (remaining > 0) {
        uint16_t now = read_pit_count();
        uint16_t elapsed = static_cast<uint16_t>(last - now);  // the count runs down and wraps
        last = now;
        remaining = elapsed >= remaining ? 0 : remaining - elapsed;
    }
}

bool delay(uint16_t ms) {
    if (ms == 0) return true;
    if (!bios_wait(static_cast<uint32_t>(ms) * 1000)) pit_delay(ms);
    return true;
}

}  // namespace zelka
