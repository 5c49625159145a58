#include "bytes.h"

std::string sample_bytes(size_t size, unsigned seed, unsigned start) {
    static const char special[] = {'\r', '\n', 0x1A, 0x00, static_cast<char>(0xFF)};
    std::string s(size, 0);
    unsigned x = seed * 2654435761u + start;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        unsigned r = (x >> 16) & 0xFF;
        s[i] = r < 40 ? special[r % 5] : static_cast<char>(' ' + r % 95);
    }
    return s;
}
