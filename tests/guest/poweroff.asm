; POWEROFF.COM: ends the emulator the boot tests run in, from a batch file.
;
; Bochs: the text "Shutdown" written to port 8900h ends it. QEMU ignores
; that port; there the isa-debug-exit device at port 501h ends it, with exit
; status 2 * 42 + 1 = 85. (Bochs takes port 501h for a VGA BIOS panic, so
; the Bochs way goes first.)
        org     100h
        cld
        mov     dx, 8900h
        mov     si, shutdown
        mov     cx, shutdown_end - shutdown
.next:  lodsb
        out     dx, al
        loop    .next
        mov     dx, 501h
        mov     al, 42
        out     dx, al
        ; Neither emulator: say so and end with status 1.
        mov     ah, 9
        mov     dx, none
        int     21h             ; int 21h AH=09h: write a $-ended text
        mov     ax, 4C01h
        int     21h             ; int 21h AH=4Ch: end the program
shutdown:
        db      "Shutdown"
shutdown_end:
none:   db      "POWEROFF: not in QEMU or Bochs", 13, 10, "$"
