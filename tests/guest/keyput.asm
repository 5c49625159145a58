; KEYPUT.COM: a resident int 21h hook that types Ctrl-C or Ctrl-Break
; itself at a chosen point of a run, for an emulator that has no monitor to
; press keys with.
;
;   KEYPUT [/T ticks] [/B] text
;
; The first time a write (int 21h AH=40h) holds `text` among its bytes, the
; hook stores Ctrl-C (scan code 2Eh, character 03h) in the BIOS keyboard
; buffer, as the keyboard's own interrupt would, and writes "KEYPUT\n" to the
; debug console (port E9h). With /B it types Ctrl-Break instead, as the
; keyboard interrupt of SeaBIOS and of the IBM AT BIOS does: it empties the
; buffer, sets bit 7 of the break flag at 0040:0071, calls int 1Bh and
; stores the word 0000h. With /E it types Escape (01h, 1Bh), with /Y the
; letter y (15h, 79h), as a key typed at a question. With /T it does so that many timer ticks later
; (18.2 a second, from the timer's int 1Ch), while the program runs on.
; Every other call goes straight to DOS.
        org     100h
%include "resident.inc"
        jmp     install

old21:  dd      0
old1c:  dd      0
text:   times 64 db 0
textlen dw      0
marker: db      "KEYPUT", 10, 0
armed:  db      1
ticks:  dw      0               ; ticks still to wait once the text was seen
counting: db    0
ctrl_break: db  0               ; /B
key:    dw      2E03h           ; scan code and character: Ctrl-C, or /E, /Y

hook:
        at_first_write_of_text .chain, .done
        cmp     word [cs:ticks], 0
        je      .now
        mov     byte [cs:counting], 1
        jmp     .done
.now:   call    put_key
        pass_on_to_dos .done, .chain

; Ctrl-C into the BIOS keyboard buffer, and the line on the debug console.
put_key:
        push    ax
        push    cx
        push    dx
        push    si
        mov     cx, [cs:key]
        cmp     byte [cs:ctrl_break], 0
        je      .store
        push    ds
        push    bx
        mov     ax, 40h
        mov     ds, ax
        cli
        mov     bx, [80h]               ; the start of the ring
        mov     [1Ah], bx               ; head and tail: empty
        mov     [1Ch], bx
        or      byte [71h], 80h
        int     1Bh                     ; int 1Bh: Ctrl-Break
        sti
        pop     bx
        pop     ds
        xor     cx, cx
.store: mov     ah, 05h
        int     16h                     ; int 16h AH=05h: store CH scan, CL character
        say_marker
        pop     si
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
resident_end:

install:
        ; The text: the command tail without its leading blanks.
        skip_blanks .usage, .skip
        flag_option '/B ', ctrl_break, .skip, .escape
.escape: take_option '/E ', .letter
        mov     word [key], 011Bh
        jmp     .skip
.letter: take_option '/Y ', .ticks
        mov     word [key], 1579h
        jmp     .skip
.ticks: take_option '/T ', .text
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
.text:  keep_text .usage
        hook_vector 21h, old21, hook
        hook_vector 1Ch, old1c, timer
        stay_resident
.usage: fail_with_usage
usage:  db      "usage: KEYPUT [/T ticks] [/B | /E | /Y] text", 13, 10, "$"
