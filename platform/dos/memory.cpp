// Work memory of the DOS backend: a small pool inside the program's segment,
// first fit, neighbours merged again when freed. Enough for one copy buffer.
#include "platform.h"

namespace zelka {

namespace {

const uint16_t POOL_SIZE = 2048;
const uint16_t USED = 1;  // low bit of a block's header; sizes are even

// Each block: a 16-bit header (size including the header, low bit = used),
// then its bytes. The blocks tile the pool from start to end.
alignas(2) char pool[POOL_SIZE];
bool pool_ready;

uint16_t& header(uint16_t at) { return *reinterpret_cast<uint16_t*>(pool + at); }

}  // namespace

void* mem_alloc(uint16_t n) {
    if (!pool_ready) {
        header(0) = POOL_SIZE;
        pool_ready = true;
    }
    if (n > POOL_SIZE - 2) return nullptr;
    uint16_t need = static_cast<uint16_t>((n + 2 + 1) & ~1u);
    for (uint16_t at = 0; at < POOL_SIZE; at = static_cast<uint16_t>(at + (header(at) & ~USED))) {
        if (header(at) & USED) continue;
        // Merge the free blocks that follow.
        uint16_t next = static_cast<uint16_t>(at + header(at));
        while (next < POOL_SIZE && (header(next) & USED) == 0) {
            header(at) = static_cast<uint16_t>(header(at) + header(next));
            next = static_cast<uint16_t>(at + header(at));
        }
        uint16_t size = header(at);
        if (size < need) continue;
        if (size - need >= 4) {
            header(static_cast<uint16_t>(at + need)) = static_cast<uint16_t>(size - need);
            size = need;
        }
        header(at) = static_cast<uint16_t>(size | USED);
        return pool + at + 2;
    }
    return nullptr;
}

void mem_free(void* p) {
    if (p == nullptr) return;
    uint16_t at = static_cast<uint16_t>(static_cast<char*>(p) - pool - 2);
    header(at) = static_cast<uint16_t>(header(at) & ~USED);
}

}  // namespace zelka
