; MARKFLAG.COM: stores 5A5Ah in the BIOS reset-flag word (0040:0072), a
; value no restart uses, so that a later store of 0 (a cold restart) shows.
        org     100h
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     word [72h], 5A5Ah
        pop     ds
        mov     ax, 4C00h
        int     21h             ; int 21h AH=4Ch: end the program
