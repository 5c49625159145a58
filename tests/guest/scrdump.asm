; SCRDUMP FILE: writes the text screen and what the BIOS knows of it into
; FILE, for the tests on processors older than the 80386 (8086 code only).
;   0  video mode (0040:0049)       1  active page (0040:0062)
;   2  columns (0040:004A)          4  page offset (0040:004E)
;   6  cursor of the active page (column, row; from 0040:0050)
;   8  reset-flag word (0040:0072)
;  10  4000 bytes of the page: B000h in mode 7, else B800h
; Exit code 0, or 1 when the file cannot be written.
    cpu     8086
    org     100h

start:
    ; The name: the command tail without its leading blanks, ended by CR.
    mov     si, 81h
.skip:
    lodsb
    cmp     al, ' '
    je      .skip
    dec     si
    mov     dx, si
.find_end:
    lodsb
    cmp     al, 13
    je      .ended
    cmp     al, ' '
    jne     .find_end
.ended:
    mov     byte [si-1], 0

    mov     ax, 40h
    mov     es, ax
    mov     al, [es:49h]
    mov     [header], al
    mov     bl, [es:62h]
    mov     [header+1], bl
    mov     ax, [es:4Ah]
    mov     [header+2], ax
    mov     ax, [es:4Eh]
    mov     [header+4], ax
    xor     bh, bh
    shl     bx, 1
    mov     ax, [es:bx+50h]
    mov     [header+6], ax
    mov     ax, [es:72h]
    mov     [header+8], ax

    mov     ah, 3Ch                 ; int 21h AH=3Ch: create the file
    xor     cx, cx
    int     21h
    jc      .fail
    mov     bx, ax

    mov     ah, 40h                 ; int 21h AH=40h: the header
    mov     cx, 10
    mov     dx, header
    int     21h
    jc      .fail

    mov     ax, 0B800h
    cmp     byte [header], 7
    jne     .colour
    mov     ax, 0B000h
.colour:
    mov     dx, [header+4]
    push    ds
    mov     ds, ax
    mov     ah, 40h                 ; int 21h AH=40h: the page, from its segment
    mov     cx, 4000
    int     21h
    pop     ds
    jc      .fail

    mov     ah, 3Eh                 ; int 21h AH=3Eh: close
    int     21h
    mov     ax, 4C00h               ; int 21h AH=4Ch: exit code 0
    int     21h
.fail:
    mov     ax, 4C01h
    int     21h

header: times 10 db 0
