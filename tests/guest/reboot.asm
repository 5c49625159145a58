; REBOOT.COM: restarts the PC as Ctrl+Alt+Del does, from a batch file, for
; a restart without ZELKA. DOS writes its buffers to the disk first.
        org     100h
        mov     ah, 0Dh
        int     21h             ; int 21h AH=0Dh: write every buffer to the disk
        mov     ax, 40h
        mov     ds, ax
        mov     word [72h], 1234h   ; a warm restart: the BIOS skips its memory test
        jmp     0FFFFh:0000h    ; the processor's reset entry
