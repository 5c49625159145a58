// Short-lived work memory of the simulated PC.
#include <stdlib.h>

#include "platform.h"

namespace zelka {

// Work memory from a few static blocks of MEM_BLOCK bytes:
// musl's malloc maps and unmaps a page for every copy buffer. Under the
// sanitizers, malloc, so that they see each block's bounds.
#if defined(__SANITIZE_ADDRESS__)
#define ZELKA_HOST_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKA_HOST_MALLOC 1
#endif
#endif

#ifdef ZELKA_HOST_MALLOC
void* mem_alloc(uint16_t n) { return n <= MEM_BLOCK ? ::malloc(n) : nullptr; }

void mem_free(void* p) { ::free(p); }
#else
namespace {
const int WORK_BLOCKS = 4;
alignas(16) char work[WORK_BLOCKS][MEM_BLOCK];
bool work_taken[WORK_BLOCKS];
}  // namespace

void* mem_alloc(uint16_t n) {
    if (n > MEM_BLOCK) return nullptr;
    for (int i = 0; i < WORK_BLOCKS; ++i) {
        if (!work_taken[i]) {
            work_taken[i] = true;
            return work[i];
        }
    }
    return ::malloc(n);
}

void mem_free(void* p) {
    for (int i = 0; i < WORK_BLOCKS; ++i) {
        if (p == work[i]) {
            work_taken[i] = false;
            return;
        }
    }
    ::free(p);
}
#endif

}  // namespace zelka
