#include "trim.h"

namespace zelka {

bool is_white(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u == 0x20 || (u >= 0x09 && u <= 0x0D);
}

// One pass down the text, front to back (each byte is read before it is
// written over), keeping where its last byte that is no white space ends.
char* trimBlank(char* str) {
    const char* from = str;
    while (is_white(*from)) ++from;
    char* end = str;
    for (char* to = str; (*to = *from++) != 0; ++to) {
        if (!is_white(*to)) end = to + 1;
    }
    *end = 0;
    return str;
}

}  // namespace zelka
