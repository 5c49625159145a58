// Fixed machine locations, reached through real-mode far pointers.
#include "dosapi.h"
#include "platform.h"

namespace zelka {

void far_poke_word(FarPtr at, uint16_t value) {
    __asm__ volatile("pushw %%es\n\tmov %w0, %%es\n\tmovw %w1, %%es:(%k2)\n\tpopw %%es"
                     : : "r"(at.seg), "r"(value), "r"(static_cast<uint32_t>(at.off)) : "memory");
}

// Every open handle of the process may be a file the caller keeps open (a
// redirected log on 1 and 2, a batch's or a parent's file on others): their
// directory entries must show what was written. The handle table is named
// by the PSP (count at 32h, far pointer at 34h; FFh marks a closed entry).
// Devices and DOS before 3.3 just fail the commit.
void commit_disks() {
    uint16_t count = dos::psp_word(dos::PSP_HANDLE_COUNT);
    uint16_t table = dos::psp_word(dos::PSP_HANDLE_TABLE);
    uint16_t table_seg = dos::psp_word(dos::PSP_HANDLE_TABLE + 2);
    for (uint16_t h = 0; h < count; ++h) {
        if (dos::far_peek_byte(table_seg, static_cast<uint16_t>(table + h)) != 0xFF) dos::commit(h);
    }
    dos::flush_buffers();
}

void far_call(FarPtr at) {
    // A far pointer in memory: offset, then segment.
    volatile uint16_t target[2] = {at.off, at.seg};
    __asm__ volatile("lcallw *%0" : : "m"(target) : "memory");
    __builtin_unreachable();
}

}  // namespace zelka
