// The settings of one run, with their defaults.
#ifndef ZELKA_BOOTCLASS_H
#define ZELKA_BOOTCLASS_H

#include <stdint.h>

#include "text.h"

namespace zelka {

enum BootKind : int16_t { NOBOOT = 0, COLD = 1, WARM = 2 };

const int BOOTDESC_SIZE = 20;
extern const char BootDesc[3][BOOTDESC_SIZE];

extern const char DEFAULTBOOTDIR[];
extern const char DEFAULTDESTDIR[];
const int32_t DEFAULTBOOTDELAY = 5000;
const int16_t TRUE = 1;
const int16_t FALSE = 0;

struct BootClass {
    BootKind BootType;
    Text BootName;
    Text BootDir;
    Text DestDir;
    int16_t Prompt;
    int32_t DelayTime;

    BootClass();
    // What the constructor sets, set again.
    void SetDefaults();
    void SetBootType(BootKind BT);
};

}  // namespace zelka

#endif
