// Boots a disk made by mkdisk.sh in QEMU without a display and prints what
// a person watching would have seen: the screen at each restart, with the
// reset-flag word, and the last screen, once the shell has waited at its
// prompt for some seconds.
//
//   boot_demo IMAGE [SECONDS]      (default 3)
//
// The screens are code page 437 bytes. Used by scripts/qemu.sh.
#include <stdio.h>
#include <stdlib.h>

#include "boot_harness.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: boot_demo IMAGE [SECONDS]\n");
        return 2;
    }
    BootDisk disk(argv[1]);
    BootOptions options;
    options.settle_s = argc > 2 ? atof(argv[2]) : 3;
    options.screens = true;
    options.timeout_s = 180;
    BootOutcome o = boot(Emulator::Qemu, disk, options);
    for (size_t i = 0; i < o.screens.size(); ++i) {
        if (i < o.reset_flags.size()) {
            int flag = o.reset_flags[i];
            printf("--- screen when the PC restarted (reset-flag word 0x%04X, %s) ---\n", flag,
                   flag == 0x1234 ? "warm" : flag == 0 ? "cold" : "neither warm nor cold");
        } else {
            printf("--- screen %s, once nothing more happened for %g s ---\n",
                   o.reset_flags.empty() ? "after the start" : "after the restart", options.settle_s);
        }
        fputs(o.screens[i].c_str(), stdout);
    }
    if (!o.problem.empty()) {
        fprintf(stderr, "boot_demo: %s\n", o.problem.c_str());
        return 1;
    }
    return 0;
}
