; KEYWAIT.COM: a resident int 21h hook that holds a program at a chosen
; write until a key has been pressed, so that a boot test can press it
; (through QEMU's monitor) at exactly that point of the run.
;
;   KEYWAIT [/GO] text
;
; The first time a write (int 21h AH=40h) holds `text` among its bytes, the
; hook writes "KEYWAIT\n" to the debug console (port E9h) and waits, with
; interrupts on, until the BIOS keyboard buffer holds a key, at most about
; 10 s; then the write goes on to DOS, which meets the key at once. With /GO
; it only writes the line and lets the program go on. Every other call goes
; straight to DOS.
        org     100h
%include "resident.inc"
        jmp     install

old21:  dd      0
text:   times 64 db 0
textlen dw      0
marker: db      "KEYWAIT", 10, 0
armed:  db      1
nowait: db      0

hook:
        at_first_write_of_text .chain, .done
        say_marker
        cmp     byte [cs:nowait], 0
        jne     .done
        sti
        xor     ax, ax
        mov     es, ax
        mov     di, [es:046Ch]          ; BIOS timer ticks, 18.2 a second
.poll:  mov     ah, 1
        int     16h                     ; int 16h AH=01h: is a key waiting?
        jnz     .done
        mov     ax, [es:046Ch]
        sub     ax, di
        cmp     ax, 182
        jb      .poll
        pass_on_to_dos .done, .chain
resident_end:

install:
        ; The text: the command tail without its leading blanks.
        skip_blanks .usage, .skip
        flag_option '/GO ', nowait, .skip, .text
.text:  keep_text .usage
        hook_vector 21h, old21, hook
        stay_resident
.usage: fail_with_usage
usage:  db      "usage: KEYWAIT text", 13, 10, "$"
