; RUNWITH.COM: runs a program under conditions a resident program or a
; calling program can make, for the boot tests.
;
;   RUNWITH [/FAST] [/HOLD] program [tail]
;
; /FAST  timer channel 0 wraps about a thousand times a second (reload 1193,
;        square-wave mode) while the program runs, as music, mouse and clock
;        programs set it; their int 08h hook passes every 65536/1193th
;        interrupt on to the BIOS, which so keeps its 18.2 ticks a second.
;        Afterwards the BIOS rate and int 08h are put back.
; /HOLD  C:\BOOT\HELD.DAT is created and 600 bytes are written to it through
;        a handle that stays open while the program runs (and is closed
;        only if it comes back).
; The BIOS ticks the program took are written to C:\BOOT\TICKS.OUT, a
; number and CR LF. Ends with the program's exit code, 1 when it could not
; be run.
        org     100h
        jmp     start

RELOAD  equ     1193
HELD_SIZE equ   600

old08:  dd      0
share:  dw      0
fast:   db      0
hold:   db      0
saved_sp: dw    0
params: dw      0                       ; environment: the parent's
        dw      tail, 0                 ; command tail (segment set at run time)
        dw      5Ch, 0                  ; FCBs of our PSP
        dw      6Ch, 0
program: times 80 db 0
tail:   times 130 db 0
held_name: db   "C:\BOOT\HELD.DAT", 0
ticks_name: db  "C:\BOOT\TICKS.OUT", 0
number: times 5 db 0
number_end: db  13, 10

; int 08h at 1 kHz: every 65536/RELOAD-th interrupt goes on to the BIOS.
tick:   push    ax
        add     word [cs:share], RELOAD
        jc      .bios
        mov     al, 20h
        out     20h, al                 ; end of interrupt for the PIC
        pop     ax
        iret
.bios:  pop     ax
        jmp     far [cs:old08]

; Channel 0 in square-wave mode with reload BX.
set_rate:
        cli
        mov     al, 36h
        out     43h, al
        mov     al, bl
        out     40h, al
        mov     al, bh
        out     40h, al
        sti
        ret

; Low word of the BIOS tick count into AX.
bios_ticks:
        push    es
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:046Ch]
        pop     es
        ret

start:
        cld
        mov     sp, stack_top
        ; Keep only what we need: the child gets the rest.
        mov     bx, (stack_top - $$ + 100h + 15) / 16
        mov     ah, 4Ah
        int     21h                     ; int 21h AH=4Ah: resize our memory block
        mov     si, 81h
        xor     cx, cx
        mov     cl, [80h]
        mov     bx, si
        add     bx, cx                  ; end of the tail
.switch:
        call    skip_blanks
        cmp     si, bx
        jae     usage
        cmp     byte [si], '/'
        jne     .program
        mov     ax, [si + 1]
        and     ax, 0DFDFh              ; upper case
        cmp     ax, 'FA'
        jne     .hold
        mov     byte [fast], 1
        add     si, 5
        jmp     .switch
.hold:  cmp     ax, 'HO'
        jne     usage
        mov     byte [hold], 1
        add     si, 5
        jmp     .switch
.program:
        mov     di, program
.name:  cmp     si, bx
        jae     .named
        mov     al, [si]
        cmp     al, ' '
        je      .named
        cmp     al, 13
        je      .named
        stosb
        inc     si
        jmp     .name
.named: mov     di, tail + 1
        xor     cx, cx
.rest:  cmp     si, bx
        jae     .tailed
        lodsb
        cmp     al, 13
        je      .tailed
        stosb
        inc     cx
        jmp     .rest
.tailed:
        mov     byte [di], 13
        mov     [tail], cl
        mov     [params + 4], cs
        mov     [params + 8], cs
        mov     [params + 12], cs

        cmp     byte [hold], 0
        je      .no_hold
        mov     dx, held_name
        xor     cx, cx
        mov     ah, 3Ch
        int     21h                     ; int 21h AH=3Ch: create the file
        jc      fail
        mov     bx, ax
        mov     dx, 100h                ; any bytes: our own code
        mov     cx, HELD_SIZE
        mov     ah, 40h
        int     21h                     ; int 21h AH=40h: write, and keep it open
.no_hold:
        cmp     byte [fast], 0
        je      .no_fast
        mov     ax, 3508h
        int     21h                     ; int 21h AX=3508h: int 08h vector in ES:BX
        mov     [old08], bx
        mov     [old08 + 2], es
        push    cs
        pop     es
        mov     dx, tick
        mov     ax, 2508h
        int     21h                     ; int 21h AX=2508h: int 08h to DS:DX
        mov     bx, RELOAD
        call    set_rate
.no_fast:
        call    bios_ticks
        mov     bp, ax
        push    bp
        mov     [saved_sp], sp
        mov     dx, program
        mov     bx, params
        mov     ax, 4B00h
        int     21h                     ; int 21h AX=4B00h: run the program
        cli
        push    cs
        pop     ss
        mov     sp, [cs:saved_sp]
        sti
        push    cs
        pop     ds
        push    cs
        pop     es
        pop     bp
        jc      fail
        cmp     byte [fast], 0
        je      .report
        xor     bx, bx
        call    set_rate                ; the BIOS rate: reload 65536
        push    ds
        lds     dx, [old08]
        mov     ax, 2508h
        int     21h                     ; int 21h AX=2508h: int 08h back
        pop     ds
.report:
        call    bios_ticks
        sub     ax, bp
        mov     di, number_end
        mov     bx, 10
.digit: xor     dx, dx
        div     bx
        add     dl, '0'
        dec     di
        mov     [di], dl
        or      ax, ax
        jnz     .digit
        push    di
        mov     dx, ticks_name
        xor     cx, cx
        mov     ah, 3Ch
        int     21h                     ; int 21h AH=3Ch: create the file
        pop     dx
        jc      .done
        mov     bx, ax
        mov     cx, number_end + 2
        sub     cx, dx
        mov     ah, 40h
        int     21h                     ; int 21h AH=40h: the number and CR LF
        mov     ah, 3Eh
        int     21h                     ; int 21h AH=3Eh: close it
.done:  mov     ah, 4Dh
        int     21h                     ; int 21h AH=4Dh: the program's exit code
        mov     ah, 4Ch
        int     21h                     ; int 21h AH=4Ch: end with it

skip_blanks:
        cmp     si, bx
        jae     .end
        cmp     byte [si], ' '
        jne     .end
        inc     si
        jmp     skip_blanks
.end:   ret

usage:  mov     dx, usage_text
        mov     ah, 9
        int     21h                     ; int 21h AH=09h: write a $-ended text
fail:   mov     ax, 4C01h
        int     21h                     ; int 21h AH=4Ch: end with 1
usage_text: db  "usage: RUNWITH [/FAST] [/HOLD] program [tail]", 13, 10, "$"

        align   2
        times   512 db 0
stack_top:
