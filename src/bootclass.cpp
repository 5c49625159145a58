#include "bootclass.h"

namespace zelka {

const char BootDesc[3][BOOTDESC_SIZE] = {"NoBoot", "Cold", "Warm"};
const char DEFAULTBOOTDIR[] = "C:\\ZELKA";
const char DEFAULTDESTDIR[] = "C:\\";

BootClass::BootClass() { SetDefaults(); }

__attribute__((noinline)) void BootClass::SetDefaults() {
    BootType = WARM;
    BootName[0] = 0;
    text_copy(BootDir, DEFAULTBOOTDIR);
    text_copy(DestDir, DEFAULTDESTDIR);
    Prompt = FALSE;
    DelayTime = DEFAULTBOOTDELAY;
}

void BootClass::SetBootType(BootKind BT) { BootType = BT; }

}  // namespace zelka
