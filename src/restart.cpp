#include "restart.h"

#include "exit.h"
#include "messages.h"
#include "platform.h"
#include "stream.h"

namespace zelka {

const uint16_t LONGEST_WAIT = 65535;
const uint16_t WARM_FLAG = 0x1234;
const uint16_t COLD_FLAG = 0;

void confirmboot(char& ch) {
    cout << ConfirmRequest << endl;
    ch = static_cast<char>(getch());
    if (ch == 0) {
        getch();  // second code of a function or cursor key
        return;
    }
    if (ch == KEY_ESCAPE) exit(99);
}

bool waitms(int32_t ms) {
    while (ms > LONGEST_WAIT) {
        if (!delay(LONGEST_WAIT)) return false;
        ms -= LONGEST_WAIT;
    }
    return ms <= 0 || delay(static_cast<uint16_t>(ms));
}

void bootdelay(const BootClass& Boot) {
    cout << DelayStart << static_cast<int32_t>(Boot.DelayTime / 1000) << DelayEnd << endl;
    // A break during the wait is the user calling the restart off.
    if (!waitms(Boot.DelayTime) || break_pending()) exit(99);
}

int16_t DoBoot(BootClass& Boot) {
    if (Boot.BootType != WARM && Boot.BootType != COLD) exit(0);
    const FarPtr warmpt = {0x0040, 0x0072};  // BIOS reset-flag word
    const FarPtr aboot = {0xFFFF, 0x0000};   // processor reset entry
    int16_t warmfl = Boot.BootType == WARM ? 1 : 0;
    far_poke_word(warmpt, warmfl == 1 ? WARM_FLAG : COLD_FLAG);
    cout << (warmfl == 1 ? WarmBooting : ColdBooting) << endl;
    // What the run wrote, a redirected log of it included, must outlive the restart.
    commit_disks();
    far_call(aboot);
}

}  // namespace zelka
