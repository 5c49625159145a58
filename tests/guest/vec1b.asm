; VEC1B.COM: appends the int 1Bh vector (Ctrl-Break), as "SSSS:OOOO" and
; CR LF, to C:\BOOT\VEC.OUT, so that a boot test can see whether a program
; left it pointing into its own, freed, memory.
        org     100h
%include "resident.inc"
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
        append_to_file name, text, text_end, .end
.end:   mov     ax, 4C00h
        int     21h                     ; int 21h AH=4Ch: end

; AX as four hex digits at DI.
hex_word:
        mov     cx, 4
.digit: rol     ax, 4
        push    ax
        hex_digit
        mov     [di], al
        inc     di
        pop     ax
        loop    .digit
        ret

name:   db      "C:\BOOT\VEC.OUT", 0
text:   db      "0000:0000", 13, 10
text_end:
