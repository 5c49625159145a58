// The kinds of DOS the backends tell apart, and the startup file each
// reads ahead of CONFIG.SYS (own_config_name): named here once, for every
// backend and the tests.
#ifndef ZELKA_DOS_KINDS_H
#define ZELKA_DOS_KINDS_H

namespace zelka {

enum DosKind { MS_DOS_KIND = 0, FREEDOS_KIND = 1, DR_DOS_KIND = 2 };

// Null where CONFIG.SYS is the first file read (MS-DOS, PC DOS and any DOS
// that does not say otherwise).
inline const char* own_config_of(DosKind kind) {
    return kind == FREEDOS_KIND ? "FDCONFIG.SYS" : kind == DR_DOS_KIND ? "DCONFIG.SYS" : nullptr;
}

}  // namespace zelka

#endif
