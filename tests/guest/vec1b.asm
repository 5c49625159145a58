; VEC1B.COM: appends the int 1Bh vector (Ctrl-Break), as "SSSS:OOOO" and
; CR LF, to C:\BOOT\VEC.OUT, so that a boot test can see whether a program
; left it pointing into its own, freed, memory.
        org     100h
        mov     ax, 351Bh
        int     21h                     ; int 21h AX=351Bh: int 1Bh vector in ES:BX
        mov     di, text
        mov     ax, es
        call    hex_word
        inc     di                      ; the colon
        mov     ax, bx
        call    hex_word
        push    cs
        pop     es
        mov     dx, name
        mov     ax, 3D01h
        int     21h                     ; int 21h AX=3D01h: open for writing
        jnc     .opened
        xor     cx, cx
        mov     ah, 3Ch
        int     21h                     ; int 21h AH=3Ch: create it
        jc      .end
.opened:
        mov     bx, ax
        xor     cx, cx
        xor     dx, dx
        mov     ax, 4202h
        int     21h                     ; int 21h AX=4202h: to its end
        mov     dx, text
        mov     cx, text_end - text
        mov     ah, 40h
        int     21h                     ; int 21h AH=40h: write the line
        mov     ah, 3Eh
        int     21h                     ; int 21h AH=3Eh: close
.end:   mov     ax, 4C00h
        int     21h                     ; int 21h AH=4Ch: end

; AX as four hex digits at DI.
hex_word:
        mov     cx, 4
.digit: rol     ax, 4
        push    ax
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .put
        add     al, 'A' - '9' - 1
.put:   mov     [di], al
        inc     di
        pop     ax
        loop    .digit
        ret

name:   db      "C:\BOOT\VEC.OUT", 0
text:   db      "0000:0000", 13, 10
text_end:
