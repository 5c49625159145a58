// Work memory of the DOS backend: the program takes one short-lived buffer
// at a time (the copy's 1024 bytes), so one zero-filled block in the BSS,
// lent out whole, serves it.
#include "platform.h"

namespace zelka {

namespace {

const uint16_t BLOCK_SIZE = MEM_BLOCK;

alignas(2) char block[BLOCK_SIZE];
bool lent;

}  // namespace

void* mem_alloc(uint16_t n) {
    if (lent || n > BLOCK_SIZE) return nullptr;
    lent = true;
    return block;
}

void mem_free(void* p) {
    if (p == block) lent = false;
}

}  // namespace zelka
