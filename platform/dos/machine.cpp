// Fixed machine locations, reached through real-mode far pointers.
#include "dosapi.h"
#include "platform.h"

namespace zelka {

void far_poke_word(FarPtr at, uint16_t value) { dos::far_poke_word(at.seg, at.off, value); }

// Every open handle of the process may be a file the caller keeps open (a
// redirected log on 1 and 2, a batch's or a parent's file on others): their
// directory entries must show what was written. The handle table is named
// by the PSP (its size and far address; FFh marks a closed entry).
// Devices and DOS before 3.3 just fail the commit.
void commit_disks() {
    uint16_t count = dos::psp_word(PSP_HANDLE_COUNT);
    uint16_t table = dos::psp_word(PSP_HANDLE_TABLE);
    uint16_t table_seg = dos::psp_word(PSP_HANDLE_TABLE + 2);
    for (uint16_t h = 0; h < count; ++h) {
        if (dos::far_peek_byte(table_seg, static_cast<uint16_t>(table + h)) != 0xFF) dos::commit(h);
    }
    dos::flush_buffers();
}

void far_call(FarPtr at) { dos::far_call(at.seg, at.off); }

}  // namespace zelka
