#include "trim.h"

#include "clib.h"

namespace zelka {

bool is_white(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u == 0x20 || (u >= 0x09 && u <= 0x0D);
}

char* rmlead(char* str) {
    char* obuf = str;
    while (*obuf != 0 && is_white(*obuf)) ++obuf;
    memmove(str, obuf, strlen(obuf) + 1);
    return str;
}

char* rmtrail(char* str) {
    int i = static_cast<int>(strlen(str));
    if (i == 0) return str;
    for (--i; i >= 0; --i) {
        if (!is_white(str[i])) break;
    }
    str[i + 1] = 0;
    return str;
}

char* trimBlank(char* str) {
    rmtrail(str);
    rmlead(str);
    return str;
}

}  // namespace zelka
