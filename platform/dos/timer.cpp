// The millisecond wait: counted on channel 0 of the programmable interval
// timer. The AT BIOS wait (int 15h AH=86h) is left alone: after one of 3 s or
// more DOSBox 0.74 hangs at the next video BIOS call, and it could not look
// for a break while it waits.
#include "platform.h"

namespace zelka {

namespace {

const uint16_t PIT_CHANNEL0 = 0x40;
const uint16_t PIT_CONTROL = 0x43;
const uint8_t LATCH_CHANNEL0 = 0x00;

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

// Timer clocks in ms milliseconds at 1.193182 MHz, to the clock.
uint32_t pit_clocks(uint16_t ms) { return ms * 1193u + ms * 182u / 1000u; }

}  // namespace

// The count wraps every 27 ms (55 ms in rate-generator mode); each round of
// the loop takes far less, so the steps summed are the time passed, with no
// drift however long the wait.
bool delay(uint16_t ms) {
    uint32_t remaining = pit_clocks(ms) * (counts_in_twos() ? 2 : 1);
    uint16_t last = read_pit_count();
    while (!break_pending()) {
        if (remaining == 0) return true;
        uint16_t now = read_pit_count();
        uint16_t elapsed = static_cast<uint16_t>(last - now);  // the count runs down and wraps
        last = now;
        remaining = elapsed >= remaining ? 0 : remaining - elapsed;
    }
    return false;
}

}  // namespace zelka
