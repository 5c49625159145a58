; CFGSHOW.COM: writes its command tail, a blank and the name CFGMARK.SYS
; stored at 0040:00F0 at boot ("none" when no driver stored one), then
; wipes the mark, so that the next boot shows its own.
;   CFGSHOW boot 2 with pair >> C:\LOG.TXT     "boot 2 with pair ONE" CR LF
        org     100h
        cld
        mov     si, 81h                  ; the command tail
        mov     cl, [80h]
        xor     ch, ch
.lead:  jcxz    .tail                    ; without its leading blanks
        cmp     byte [si], ' '
        jne     .tail
        inc     si
        dec     cx
        jmp     .lead
.tail:  mov     di, si                   ; and without trailing ones
        add     di, cx
.trim:  cmp     di, si
        je      .said
        cmp     byte [di - 1], ' '
        jne     .said
        dec     di
        jmp     .trim
.said:  mov     cx, di
        sub     cx, si
        mov     dx, si
        call    write
        mov     dx, blank
        mov     cx, 1
        call    write
        push    ds
        mov     ax, 40h
        mov     ds, ax
        cmp     word [0F0h], "ZM"
        jne     .none
        mov     word [0F0h], 0
        mov     si, 0F2h                 ; copy the name out before writing
        mov     di, name
        mov     cx, 8
.copy:  lodsb
        test    al, al
        jz      .named
        mov     [es:di], al
        inc     di
        loop    .copy
.named: pop     ds
        mov     cx, di
        sub     cx, name
        mov     dx, name
        jmp     .show
.none:  pop     ds
        mov     dx, none
        mov     cx, 4
.show:  call    write
        mov     dx, crlf
        mov     cx, 2
        call    write
        mov     ax, 4C00h
        int     21h                      ; int 21h AH=4Ch: end the program

; CX bytes at DS:DX to standard output.
write:  mov     ah, 40h
        mov     bx, 1
        int     21h                      ; int 21h AH=40h: write to a handle
        ret

blank:  db      " "
none:   db      "none"
crlf:   db      13, 10
name:   times 8 db 0
