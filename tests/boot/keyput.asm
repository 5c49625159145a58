; KEYPUT.COM: a resident int 21h hook that types Ctrl-C itself at a chosen
; point of a run, for an emulator that has no monitor to press keys with.
;
;   KEYPUT [/T ticks] text
;
; The first time a write (int 21h AH=40h) holds `text` among its bytes, the
; hook stores Ctrl-C (scan code 2Eh, character 03h) in the BIOS keyboard
; buffer, as the keyboard's own interrupt would, and writes "KEYPUT\n" to the
; debug console (port E9h). With /T it does so that many timer ticks later
; (18.2 a second, from the timer's int 1Ch), while the program runs on.
; Every other call goes straight to DOS.
        org     100h
        jmp     install

old21:  dd      0
old1c:  dd      0
text:   times 64 db 0
textlen dw      0
armed:  db      1
ticks:  dw      0               ; ticks still to wait once the text was seen
counting: db    0

; Ctrl-C into the BIOS keyboard buffer, and the line on the debug console.
put_key:
        push    ax
        push    cx
        push    dx
        push    si
        mov     ah, 05h
        mov     cx, 2E03h
        int     16h                     ; int 16h AH=05h: store CH scan, CL character
        mov     si, marker
        mov     dx, 0E9h
.say:   mov     al, [cs:si]
        or      al, al
        jz      .said
        out     dx, al
        inc     si
        jmp     .say
.said:  pop     si
        pop     dx
        pop     cx
        pop     ax
        ret

timer:
        cmp     byte [cs:counting], 0
        je      .chain
        dec     word [cs:ticks]
        jnz     .chain
        mov     byte [cs:counting], 0
        call    put_key
.chain: jmp     far [cs:old1c]

hook:
        cmp     ah, 40h
        jne     .chain
        cmp     byte [cs:armed], 0
        je      .chain
        push    ax
        push    bx
        push    cx
        push    si
        push    di
        ; Look for the text in DS:DX, CX bytes.
        mov     si, dx
        mov     bx, cx
.scan:  cmp     bx, [cs:textlen]
        jb      .done
        push    si
        mov     di, text
        mov     cx, [cs:textlen]
.cmp:   mov     al, [si]
        cmp     al, [cs:di]
        jne     .differ
        inc     si
        inc     di
        loop    .cmp
        pop     si
        jmp     .found
.differ:
        pop     si
        inc     si
        dec     bx
        jmp     .scan
.found:
        mov     byte [cs:armed], 0
        cmp     word [cs:ticks], 0
        je      .now
        mov     byte [cs:counting], 1
        jmp     .done
.now:   call    put_key
.done:  pop     di
        pop     si
        pop     cx
        pop     bx
        pop     ax
.chain: jmp     far [cs:old21]

marker: db      "KEYPUT", 10, 0
resident_end:

install:
        ; The text: the command tail without its leading blanks.
        mov     si, 81h
        xor     cx, cx
        mov     cl, [80h]
.skip:  test    cx, cx
        jz      near .usage
        cmp     byte [si], ' '
        jne     .copy
        inc     si
        dec     cx
        jmp     .skip
.copy:  cmp     cx, 3
        jb      .text
        cmp     word [si], '/T'
        jne     .text
        cmp     byte [si + 2], ' '
        jne     .text
        add     si, 3
        sub     cx, 3
        ; The tick count, decimal.
        xor     bx, bx
.digit: test    cx, cx
        jz      near .usage
        mov     al, [si]
        cmp     al, ' '
        je      .counted
        sub     al, '0'
        cmp     al, 9
        ja      .usage
        xor     ah, ah
        imul    bx, bx, 10
        add     bx, ax
        inc     si
        dec     cx
        jmp     .digit
.counted:
        or      bx, bx
        jz      .usage
        mov     [ticks], bx
        jmp     .skip
.text:  cmp     cx, 64
        ja      .usage
        mov     [textlen], cx
        mov     di, text
        cld
        rep     movsb
        mov     ax, 3521h
        int     21h                     ; int 21h AX=3521h: vector of int 21h in ES:BX
        mov     [old21], bx
        mov     [old21 + 2], es
        mov     ax, 351Ch
        int     21h                     ; int 21h AX=351Ch: vector of int 1Ch in ES:BX
        mov     [old1c], bx
        mov     [old1c + 2], es
        mov     ax, 2521h
        mov     dx, hook
        int     21h                     ; int 21h AX=2521h: int 21h to DS:DX
        mov     ax, 251Ch
        mov     dx, timer
        int     21h                     ; int 21h AX=251Ch: int 1Ch to DS:DX
        mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h                     ; int 21h AH=31h: end, staying resident
.usage: mov     ah, 9
        mov     dx, usage
        int     21h                     ; int 21h AH=09h: write a $-ended text
        mov     ax, 4C01h
        int     21h                     ; int 21h AH=4Ch: end the program
usage:  db      "usage: KEYPUT [/T ticks] text", 13, 10, "$"
