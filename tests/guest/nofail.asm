; NOFAIL.COM: a resident int 21h hook that plays a DOS which allows no Fail
; for a critical error (DOS 3.0, and FreeDOS for character devices), for the
; boot tests.
;
; At the first write to handle 1 after it is installed, it calls the
; running program's int 24h handler as DOS would for a drive that is not
; ready, with AH = 30h (a disk read; Retry and Ignore allowed, Fail not),
; AL = 2 (C:), DI = 2. Then it does what such a DOS does with the answer:
; Fail (turned into Abort) and Abort end the program at once (int 21h
; AH=4Ch, exit code 83); Retry and Ignore let the write go on. Every other
; call goes straight to DOS.
        org     100h
%include "resident.inc"
        jmp     install

old21:  dd      0
armed:  db      1

hook:
        cmp     ah, 40h
        jne     .chain
        cmp     bx, 1
        jne     .chain
        cmp     byte [cs:armed], 0
        je      .chain
        mov     byte [cs:armed], 0
        push    ax
        push    di
        push    bp
        push    si
        mov     ax, 3002h
        mov     di, 2
        xor     bp, bp
        xor     si, si
        int     24h                     ; the program's critical-error handler
        pop     si
        pop     bp
        pop     di
        cmp     al, 2
        pop     ax
        jb      .chain                  ; Ignore or Retry: the write goes on
        mov     ax, 4C53h
.chain: jmp     far [cs:old21]

resident_end:

install:
        hook_vector 21h, old21, hook
        stay_resident
