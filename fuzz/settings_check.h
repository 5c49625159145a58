// What every reader must leave in the settings record, whatever its input.
#ifndef ZELKA_FUZZ_SETTINGS_CHECK_H
#define ZELKA_FUZZ_SETTINGS_CHECK_H

#include <string.h>

#include "bootclass.h"
#include "parser_pc.h"

inline bool terminated(const zelka::Text& t) { return memchr(t, 0, sizeof t) != nullptr; }

// A directory that full-path resolution produced at the limit of 80 bytes.
inline bool is_resolved_dir(const char* d) {
    size_t n = strlen(d);
    bool letter = (d[0] >= 'A' && d[0] <= 'Z') || (d[0] >= 'a' && d[0] <= 'z');
    return n >= 3 && n <= 79 && letter && d[1] == ':';
}

inline void check_record(const zelka::BootClass& b) {
    FUZZ_CHECK(terminated(b.BootName));
    FUZZ_CHECK(terminated(b.BootDir));
    FUZZ_CHECK(terminated(b.DestDir));
    FUZZ_CHECK(b.BootType == zelka::NOBOOT || b.BootType == zelka::COLD || b.BootType == zelka::WARM);
    FUZZ_CHECK(b.Prompt == zelka::FALSE || b.Prompt == zelka::TRUE);
    FUZZ_CHECK(strcmp(b.DestDir, "C:\\") == 0);
}

// The promises of an accepted command line.
inline void check_accepted(const zelka::BootClass& b) {
    check_record(b);
    size_t n = strlen(b.BootName);
    FUZZ_CHECK(n <= 8);
    for (size_t i = 0; i < n; ++i) FUZZ_CHECK(!(b.BootName[i] >= 'a' && b.BootName[i] <= 'z'));
    FUZZ_CHECK(strcmp(b.BootDir, "C:\\ZELKA") == 0 || is_resolved_dir(b.BootDir));
}

#endif
