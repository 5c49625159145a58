// Fixed machine locations, reached through real-mode far pointers.
#include "dosapi.h"
#include "platform.h"

namespace zelka {

void far_poke_word(FarPtr at, uint16_t value) {
    __asm__ volatile("pushw %%es\n\tmov %w0, %%es\n\tmovw %w1, %%es:(%k2)\n\tpopw %%es"
                     : : "r"(at.seg), "r"(value), "r"(static_cast<uint32_t>(at.off)) : "memory");
}

// Handles 1 and 2 may be a redirected log: their directory entries must
// show what was written. Devices and DOS before 3.3 just fail the commit.
void commit_disks() {
    dos::commit(STDOUT_HANDLE);
    dos::commit(STDERR_HANDLE);
    dos::flush_buffers();
}

void far_call(FarPtr at) {
    // A far pointer in memory: offset, then segment.
    volatile uint16_t target[2] = {at.off, at.seg};
    __asm__ volatile("lcallw *%0" : : "m"(target) : "memory");
    __builtin_unreachable();
}

}  // namespace zelka
