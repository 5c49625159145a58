; KEYSLEFT.COM: a resident int 21h hook that shows, for the boot tests,
; which keys a program leaves in the BIOS keyboard buffer for the next one.
;
; At every end of a program (int 21h AH=4Ch), before DOS or the shell can
; read anything, it appends a line to C:\BOOT\KEYS.OUT: "KEYSLEFT", then " "
; and four hex digits for each word in the buffer (scan code, character;
; 0000h is the word the BIOS stores after a Ctrl-Break), head first, at most
; 16, then CR LF. Every call goes on to DOS.
        org     100h
%include "resident.inc"
        jmp     install

old21:  dd      0

hook:
        cmp     ah, 4Ch
        jne     .chain
        save_registers
        push    cs
        pop     es
        mov     di, words
        mov     ax, 40h
        mov     ds, ax
        mov     bx, [1Ah]               ; the head: the next key to be read
        mov     dx, 16
.next:  cmp     bx, [1Ch]               ; the tail: where the next key goes
        je      .shown
        dec     dx
        js      .shown
        mov     al, ' '
        stosb
        mov     si, [bx]
        mov     cx, 4
.digit: rol     si, 4
        mov     ax, si
        hex_digit
        stosb
        loop    .digit
        add     bx, 2
        cmp     bx, [82h]               ; the end of the ring
        jb      .next
        mov     bx, [80h]               ; its start
        jmp     .next
.shown: mov     ax, 0A0Dh
        stosw
        push    cs
        pop     ds
        append_to_file name, line, di, .done
        pass_on_to_dos .done, .chain

name:   db      "C:\BOOT\KEYS.OUT", 0
line:   db      "KEYSLEFT"
words:  times 16 * 5 + 2 db 0
resident_end:

install:
        hook_vector 21h, old21, hook
        stay_resident
