; RUNWITH.COM: runs a program under conditions a resident program or a
; calling program can make, for the boot tests and the DOSBox tests.
;
;   RUNWITH [/FAST] [/SWITCH] [/MODE] [/BIOS] [/SLOW] [/RELOADS=t,m] [/CMOS=t,s]
;           [/FREEZE] [/HOLD] [/TIME] program [tail]
;
; What a music, mouse or clock program can do to timer channel 0 while the
; program runs (afterwards the BIOS rate and int 08h are put back):
; /FAST   the channel wraps about a thousand times a second (reload 1193,
;         square-wave mode); the int 08h hook passes every 65536/1193th
;         interrupt on to the BIOS, which so keeps its 18.2 ticks a second.
; /SWITCH the BIOS rate until about a second (18 ticks) after the program's
;         last DOS call, then as /FAST but in mode 2 (rate generator): the
;         rate changes in the middle of a wait.
; /MODE   as /FAST in mode 2, and about a second (1000 interrupts) after the
;         last DOS call the same rate in mode 3: the mode changes in the
;         middle of a wait.
; /BIOS   as /FAST, but every interrupt goes on to the BIOS: the BIOS clock
;         runs 55 times too fast.
; /SLOW   as /FAST, and each interrupt passed on to the BIOS is followed by
;         10 ms more in the hook, interrupts on (the interrupts meanwhile
;         are counted, so the BIOS keeps its rate): the interrupted program
;         misses about ten wraps of the channel each BIOS tick. After each
;         write (int 21h AH=40h) the next interrupt goes to the BIOS, so a
;         wait that starts after a line is written starts about 1 ms before
;         a BIOS tick. Not after every DOS call: DOSBox-X, closing a file
;         that was written, asks the date and time (AH=2Ah, 2Ch) through
;         int 21h from inside its close, and a hold right after those, in
;         the close of the program's end, crashes its wasm build.
; /RELOADS=t,m  channel 0 in mode m (2 or 3), its reload switched between
;         65536 and 33000 at every interrupt (t 0) or once t BIOS ticks
;         have passed since the last switch; the int 08h hook passes one
;         interrupt on to the BIOS for each 65536 clocks of the periods that
;         ended, so the BIOS keeps its 18.2 ticks a second.
; What a clock program can do to the CMOS clock's time while the program
; runs:
; /CMOS=t,s  every t BIOS ticks the CMOS seconds (register 0) are moved by
;         s (from -9 to 9: -1 sets them back by one), modulo 60, the
;         minutes left as they are (a tick during an update tries again at
;         the next).
; /FREEZE the CMOS clock's updates stopped (register B's SET bit) and no
;         interrupt passed on to the BIOS: the CMOS seconds and the BIOS
;         ticks stand still while the program runs, channel 0 runs on.
; And:
; /HOLD   C:\BOOT\HELD.DAT is created and 600 bytes are written to it through
;         a handle that stays open while the program runs (and is closed
;         only if it comes back).
; /TIME   the program's longest stretch between two DOS calls (int 21h), its
;         wait, in 1/1024 s counted by the CMOS clock's periodic interrupt
;         (int 70h), which none of the above touches, is added to
;         C:\BOOT\WAIT.OUT as a number and CR LF. The periodic interrupt
;         also looks at the CMOS seconds: the first and the last change it
;         saw, their seconds (BCD) and the interrupts from one to the
;         other, go to C:\BOOT\SECONDS.OUT, three numbers and CR LF each:
;         where the CMOS time is the host's (DOSBox), they tell whether
;         the emulator's own time kept up with it. The interrupts of
;         channel 0 in that stretch (where int 08h is hooked; at 1 kHz, the
;         stretch in the channel's own time) go to C:\BOOT\BEATS.OUT.
; The BIOS ticks the program took are written to C:\BOOT\TICKS.OUT, a
; number and CR LF. Ends with the program's exit code, 1 when it could not
; be run.
        org     100h
%include "resident.inc"
        jmp     start

RELOAD  equ     1193
HELD_SIZE equ   600
SLOW_BEATS equ  10                      ; interrupts the slow hook waits
SQUARE  equ     36h                     ; channel 0, low then high byte, mode 3
RATE    equ     34h                     ; ... mode 2
ALT_RELOAD equ  33000                   ; /RELOADS: the reload beside 65536

old08:  dd      0
old21:  dd      0
old70:  dd      0
share:  dw      0
beats:  dw      0                       ; interrupts, all of them
since:  dw      0                       ; interrupts since the last DOS call
switch_at: dw   0
switch_to: db   0                       ; control word of a switch still to make
start_word: db  SQUARE
fast:   db      0                       ; the channel at 1 kHz
every:  db      0
slow:   db      0
hold:   db      0
called: db      0                       ; AH of the DOS call under way
timing: db      0
rtc:    dw      0                       ; periodic interrupts, 1024 a second
left_dos: dw    0                       ; rtc when the last DOS call returned
second: db      0FFh                    ; the CMOS seconds the periodic interrupt last saw
changes: dw     -1                      ; changes of them it saw (the first read is none)
first_second: dw 0                      ; the seconds at the first change
first_change: dw 0                      ; rtc then
last_second: dw 0                       ; ... at the last one
last_change: dw 0
longest: dw     0
left_beats: dw  0                       ; beats when the last DOS call returned
longest_beats: dw 0                     ; beats in the longest stretch
old_b:  db      0
reload_mode: db 0                       ; /RELOADS: control word of channel 0, 0 for none
reload_every: dw 0                      ; BIOS ticks between switches, 0 for each interrupt
period: dw      0                       ; the reload now: 0 (65536) or ALT_RELOAD
bios_since: dw  0                       ; BIOS ticks since the last switch
cmos_every: dw  0                       ; /CMOS: BIOS ticks between steps, 0 for none
cmos_step: db   0                       ; seconds added at each step
cmos_ticks: dw  0                       ; BIOS ticks since the last step
freeze: db      0                       ; /FREEZE
old_masks: dw   0
saved_sp: dw    0
params: dw      0                       ; environment: the parent's
        dw      tail, 0                 ; command tail (segment set at run time)
        dw      5Ch, 0                  ; FCBs of our PSP
        dw      6Ch, 0
program: times 80 db 0
tail:   times 130 db 0
held_name: db   "C:\BOOT\HELD.DAT", 0
ticks_name: db  "C:\BOOT\TICKS.OUT", 0
wait_name: db   "C:\BOOT\WAIT.OUT", 0
seconds_name: db "C:\BOOT\SECONDS.OUT", 0
beats_name: db  "C:\BOOT\BEATS.OUT", 0
number: times 5 db 0
number_end: db  13, 10

; int 08h: the switch when its time has come, then the interrupt to the BIOS
; or only its end of interrupt, as the options say.
tick:   push    ax
        inc     word [cs:beats]
        inc     word [cs:since]
        cmp     byte [cs:freeze], 0
        jne     frozen
        cmp     byte [cs:reload_mode], 0
        jne     reloads
        cmp     word [cs:cmos_every], 0
        jne     cmos_tick
        mov     al, [cs:switch_to]
        or      al, al
        jz      .rate
        push    ax
        mov     ax, [cs:since]
        cmp     ax, [cs:switch_at]
        pop     ax
        jb      .rate
        mov     byte [cs:switch_to], 0
        mov     byte [cs:fast], 1
        out     43h, al
        mov     al, RELOAD & 0FFh
        out     40h, al
        mov     al, RELOAD >> 8
        out     40h, al
.rate:  cmp     byte [cs:fast], 0
        je      .bios                   ; the BIOS rate: each one is a BIOS tick
        cmp     byte [cs:every], 0
        jne     .bios
        add     word [cs:share], RELOAD
        jc      .bios
        mov     al, 20h
        out     20h, al                 ; end of interrupt for the PIC
        pop     ax
        iret
.bios:  cmp     byte [cs:slow], 0
        jne     .slow
        pop     ax
        jmp     far [cs:old08]
.slow:  pushf
        call    far [cs:old08]          ; the BIOS tick and its end of interrupt
        sti
        mov     ax, [cs:beats]
        add     ax, SLOW_BEATS
.busy:  cmp     ax, [cs:beats]          ; the interrupts meanwhile come in here
        jne     .busy
        pop     ax
        iret

; int 08h under /RELOADS: the period that just ended counts towards the
; BIOS's share, which gets an interrupt for each 65536 clocks; then the
; other reload, when the switch is due. Entered with AX saved.
reloads:
        push    bx
        xor     ah, ah                  ; AH: 1 when this one goes to the BIOS
        mov     bx, [cs:period]
        add     [cs:share], bx
        jc      .to_bios
        test    bx, bx                  ; a period of 65536 is a whole tick
        jnz     .due
.to_bios:
        inc     ah
        inc     word [cs:bios_since]
.due:   mov     bx, [cs:reload_every]
        test    bx, bx
        jz      .switch
        cmp     [cs:bios_since], bx
        jb      .switched
.switch:
        mov     word [cs:bios_since], 0
        xor     word [cs:period], ALT_RELOAD
        mov     al, [cs:reload_mode]
        out     43h, al
        mov     bx, [cs:period]
        mov     al, bl
        out     40h, al
        mov     al, bh
        out     40h, al
.switched:
        test    ah, ah
        pop     bx
        jnz     .bios
        mov     al, 20h
        out     20h, al                 ; end of interrupt for the PIC
        pop     ax
        iret
.bios:  pop     ax
        jmp     far [cs:old08]

; int 08h under /FREEZE: only the end of interrupt. Entered with AX saved.
frozen: mov     al, 20h
        out     20h, al
        pop     ax
        iret

; int 08h under /CMOS: every cmos_every ticks the CMOS seconds moved by
; cmos_step, in BCD, modulo 60; then the tick to the BIOS. Entered with AX
; saved, interrupts off, so that nobody moves port 70h meanwhile.
cmos_tick:
        inc     word [cs:cmos_ticks]
        mov     ax, [cs:cmos_ticks]
        cmp     ax, [cs:cmos_every]
        jb      .bios
        mov     al, 0Ah
        out     70h, al
        in      al, 71h
        test    al, 80h                 ; an update in progress: at the next tick
        jnz     .bios
        mov     word [cs:cmos_ticks], 0
        xor     al, al
        out     70h, al
        in      al, 71h                 ; the seconds, BCD
        mov     ah, al
        shr     ah, 4
        and     al, 0Fh
        aad                             ; AL: the seconds
        add     al, [cs:cmos_step]
        jns     .not_below
        add     al, 60
.not_below:
        cmp     al, 60
        jb      .in_range
        sub     al, 60
.in_range:
        aam                             ; AH: the tens, AL: the units
        shl     ah, 4
        or      ah, al
        xor     al, al
        out     70h, al
        mov     al, ah
        out     71h, al                 ; the new seconds
.bios:  pop     ax
        jmp     far [cs:old08]

; int 21h: the time between two DOS calls, and the counter of the switch.
hook21: sti
        mov     [cs:called], ah
        push    ax
        mov     ax, [cs:rtc]
        sub     ax, [cs:left_dos]
        cmp     ax, [cs:longest]
        jbe     .call
        mov     [cs:longest], ax
        mov     ax, [cs:beats]
        sub     ax, [cs:left_beats]
        mov     [cs:longest_beats], ax
.call:  pop     ax
        pushf
        call    far [cs:old21]
        pushf
        push    ax
        mov     ax, [cs:rtc]
        mov     [cs:left_dos], ax
        mov     ax, [cs:beats]
        mov     [cs:left_beats], ax
        mov     word [cs:since], 0
        cmp     byte [cs:slow], 0
        je      .back
        cmp     byte [cs:called], 40h
        jne     .back
        mov     word [cs:share], -RELOAD
.back:  pop     ax
        popf
        retf    2                       ; with the flags DOS returned

; int 70h: the CMOS clock's periodic interrupt (register C bit 6).
periodic:
        push    ax
        mov     al, 0Ch
        out     70h, al
        in      al, 71h                 ; reading register C allows the next
        test    al, 40h
        jz      .eoi
        inc     word [cs:rtc]
        mov     al, 0Ah
        out     70h, al
        in      al, 71h
        test    al, 80h                 ; an update in progress: at the next one
        jnz     .eoi
        xor     al, al
        out     70h, al
        in      al, 71h                 ; the seconds
        cmp     al, [cs:second]
        je      .eoi
        mov     [cs:second], al
        inc     word [cs:changes]
        jz      .eoi
        mov     ah, 0
        mov     [cs:last_second], ax
        push    word [cs:rtc]
        pop     word [cs:last_change]
        cmp     word [cs:changes], 1
        jne     .eoi
        mov     [cs:first_second], ax
        push    word [cs:rtc]
        pop     word [cs:first_change]
.eoi:   mov     al, 20h
        out     0A0h, al
        out     20h, al
        pop     ax
        iret

; Channel 0 with control word AL and reload BX.
set_rate:
        cli
        out     43h, al
        mov     al, bl
        out     40h, al
        mov     al, bh
        out     40h, al
        sti
        ret

; CMOS register AL to AH.
cmos_write:
        out     70h, al
        mov     al, ah
        out     71h, al
        ret

; Under /FREEZE, register B's SET bit (the CMOS clock's updates stopped)
; to AL's bit 7.
cmos_freeze:
        cmp     byte [freeze], 0
        je      .none
        mov     ah, al
        cli
        mov     al, 0Bh
        out     70h, al
        in      al, 71h
        and     al, 7Fh
        or      ah, al
        mov     al, 0Bh
        call    cmos_write
        sti
.none:  ret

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
        call    skip_blank
        cmp     si, bx
        jae     usage
        cmp     byte [si], '/'
        jne     .program
        mov     di, si                  ; DI: the option, for its numbers
        mov     ax, [si + 1]
        and     ax, 0DFDFh              ; upper case
.word:  inc     si                      ; to the blank after the option
        cmp     si, bx
        jae     .option
        cmp     byte [si], ' '
        jne     .word
.option:
        cmp     ax, 'FA'
        jne     .sw
        mov     byte [fast], 1
        jmp     .switch
.sw:    cmp     ax, 'SW'
        jne     .mo
        mov     byte [switch_to], RATE
        mov     word [switch_at], 18
        jmp     .switch
.mo:    cmp     ax, 'MO'
        jne     .bi
        mov     byte [fast], 1
        mov     byte [start_word], RATE
        mov     byte [switch_to], SQUARE
        mov     word [switch_at], 1000
        jmp     .switch
.bi:    cmp     ax, 'BI'
        jne     .sl
        mov     byte [fast], 1
        mov     byte [every], 1
        jmp     .switch
.sl:    cmp     ax, 'SL'
        jne     .ho
        mov     byte [fast], 1
        mov     byte [slow], 1
        jmp     .switch
.ho:    cmp     ax, 'HO'
        jne     .ti
        mov     byte [hold], 1
        jmp     .switch
.ti:    cmp     ax, 'TI'
        jne     .re
        mov     byte [timing], 1
        jmp     .switch
.re:    cmp     ax, 'RE'
        jne     .cm
        call    option_numbers
        jc      usage
        mov     [reload_every], ax
        mov     byte [reload_mode], RATE
        cmp     dx, 2
        je      .switch
        mov     byte [reload_mode], SQUARE
        cmp     dx, 3
        je      .switch
        jmp     usage
.cm:    cmp     ax, 'CM'
        jne     .fr
        call    option_numbers
        jc      usage
        test    ax, ax
        jz      usage
        mov     [cmos_every], ax
        mov     [cmos_step], dl
        add     dx, 9
        cmp     dx, 18
        ja      usage
        jmp     .switch
.fr:    cmp     ax, 'FR'
        jne     usage
        mov     byte [freeze], 1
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
        mov     ax, 3521h
        int     21h                     ; int 21h AX=3521h: int 21h vector in ES:BX
        mov     [old21], bx
        mov     [old21 + 2], es
        push    cs
        pop     es
        call    timer_hooked
        jz      .no_timer
        hook_vector 08h, old08, tick
        mov     al, [reload_mode]
        xor     bx, bx
        or      al, al
        jnz     .rate                   ; /RELOADS starts at 65536 in its mode
        cmp     byte [fast], 0
        je      .no_timer
        mov     al, [start_word]
        mov     bx, RELOAD
.rate:  call    set_rate
.no_timer:
        call    dos_hooked
        jz      .no_dos
        mov     ax, 2521h
        mov     dx, hook21
        int     21h                     ; int 21h AX=2521h: int 21h to DS:DX
.no_dos:
        cmp     byte [timing], 0
        je      .no_timing
        hook_vector 70h, old70, periodic
        cli
        mov     ax, 260Ah
        call    cmos_write              ; register A: 1024 interrupts a second
        mov     al, 0Bh
        out     70h, al
        in      al, 71h
        mov     [old_b], al
        or      al, 40h
        mov     ah, al
        mov     al, 0Bh
        call    cmos_write              ; register B: the periodic interrupt on
        mov     al, 0Ch
        out     70h, al
        in      al, 71h                 ; register C: nothing pending
        in      al, 0A1h
        mov     ah, al
        in      al, 21h
        mov     [old_masks], ax
        and     ax, 0FEFBh              ; IRQ 8, and IRQ 2 it comes through
        out     21h, al
        mov     al, ah
        out     0A1h, al
        sti
.no_timing:
        mov     al, 80h                 ; /FREEZE: the SET bit on
        call    cmos_freeze
        push    cs
        pop     es
        call    bios_ticks
        mov     bp, ax
        push    bp
        mov     [saved_sp], sp
        mov     dx, program
        mov     bx, params
        mov     ax, 4B00h
        pushf                           ; past our own int 21h hook
        call    far [old21]             ; int 21h AX=4B00h: run the program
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
        call    timer_hooked
        jz      .timer_back
        mov     al, SQUARE
        xor     bx, bx
        call    set_rate                ; the BIOS rate: reload 65536
        push    ds
        lds     dx, [old08]
        mov     ax, 2508h
        int     21h                     ; int 21h AX=2508h: int 08h back
        pop     ds
.timer_back:
        cmp     byte [timing], 0
        je      .timing_back
        cli
        mov     ah, [old_b]
        mov     al, 0Bh
        call    cmos_write
        mov     ax, [old_masks]
        out     21h, al
        mov     al, ah
        out     0A1h, al
        sti
        push    ds
        lds     dx, [old70]
        mov     ax, 2570h
        int     21h                     ; int 21h AX=2570h: int 70h back
        pop     ds
.timing_back:
        xor     al, al                  ; /FREEZE: the SET bit off
        call    cmos_freeze
        call    dos_hooked
        jz      .report
        push    ds
        lds     dx, [old21]
        mov     ax, 2521h
        int     21h                     ; int 21h AX=2521h: int 21h back
        pop     ds
.report:
        call    bios_ticks
        sub     ax, bp
        mov     dx, ticks_name
        call    create
        call    write_number
        cmp     byte [timing], 0
        je      .done
        mov     dx, wait_name
        mov     ax, [longest]
        call    append_number
        mov     dx, seconds_name
        mov     ax, [first_second]
        call    append_number
        mov     dx, seconds_name
        mov     ax, [last_second]
        call    append_number
        mov     dx, seconds_name
        mov     ax, [last_change]
        sub     ax, [first_change]
        call    append_number
        mov     dx, beats_name
        mov     ax, [longest_beats]
        call    append_number
.done:  mov     ah, 4Dh
        int     21h                     ; int 21h AH=4Dh: the program's exit code
        mov     ah, 4Ch
        int     21h                     ; int 21h AH=4Ch: end with it

; ZF clear when int 08h is hooked, or int 21h.
timer_hooked:
        mov     al, [fast]
        or      al, [switch_to]
        or      al, [reload_mode]
        or      al, [cmos_every]
        or      al, [cmos_every + 1]
        or      al, [freeze]
        ret
dos_hooked:
        mov     al, [timing]
        or      al, [switch_to]
        or      al, [slow]
        ret

; The file named at DX created, its handle in AX (carry: not).
create: push    ax
        xor     cx, cx
        mov     ah, 3Ch
        int     21h                     ; int 21h AH=3Ch: create the file
        pop     bx
        xchg    ax, bx
        ret

; AX as a number and CR LF at the end of the file named at DX, which is
; made when there is none.
append_number:
        push    ax
        mov     ax, 3D01h
        int     21h                     ; int 21h AX=3D01h: open for writing
        jc      .new
        mov     bx, ax
        xor     cx, cx
        xor     dx, dx
        mov     ax, 4202h
        int     21h                     ; int 21h AX=4202h: to its end
        jmp     .append
.new:   call    create
.append:
        pop     ax
        jmp     write_number

; AX as a number and CR LF to the handle in BX, which is then closed;
; nothing when carry is set (no handle).
write_number:
        jc      .none
        mov     di, number_end
        mov     cx, 10
.digit: xor     dx, dx
        div     cx
        add     dl, '0'
        dec     di
        mov     [di], dl
        or      ax, ax
        jnz     .digit
        mov     dx, di
        mov     cx, number_end + 2
        sub     cx, dx
        mov     ah, 40h
        int     21h                     ; int 21h AH=40h: the number and CR LF
        mov     ah, 3Eh
        int     21h                     ; int 21h AH=3Eh: close it
.none:  ret

; The numbers of an option "/NAME=a,b" at DI (b may have a minus sign),
; the tail ending at BX: a in AX, b in DX; carry set when it has no such
; two. Uses CX and DI.
option_numbers:
        cmp     di, bx
        jae     .bad
        cmp     byte [di], ' '
        je      .bad
        inc     di
        cmp     byte [di - 1], '='
        jne     option_numbers
        call    decimal
        jc      .bad
        push    ax
        xor     cx, cx                  ; CX: 1 for a minus sign
        cmp     di, bx
        jae     .bad_b
        cmp     byte [di], ','
        jne     .bad_b
        inc     di
        cmp     byte [di], '-'
        jne     .plus
        inc     cx
        inc     di
.plus:  call    decimal
        jc      .bad_b
        jcxz    .positive
        neg     ax
.positive:
        mov     dx, ax
        pop     ax
        clc
        ret
.bad_b: pop     ax
.bad:   stc
        ret

; The decimal number at DI (the tail ending at BX) in AX, DI after it;
; carry set when there is no digit there.
decimal: push   si
        push    dx
        xor     ax, ax
        xor     si, si                  ; SI: digits seen
.digit: cmp     di, bx
        jae     .end
        mov     dl, [di]
        sub     dl, '0'
        cmp     dl, 9
        ja      .end
        xor     dh, dh
        push    dx
        mov     dx, 10
        mul     dx
        pop     dx
        add     ax, dx
        inc     di
        inc     si
        jmp     .digit
.end:   cmp     si, 1                   ; carry: no digit
        pop     dx
        pop     si
        ret

skip_blank:
        cmp     si, bx
        jae     .end
        cmp     byte [si], ' '
        jne     .end
        inc     si
        jmp     skip_blank
.end:   ret

usage:  mov     dx, usage_text
        mov     ah, 9
        int     21h                     ; int 21h AH=09h: write a $-ended text
fail:   mov     ax, 4C01h
        int     21h                     ; int 21h AH=4Ch: end with 1
usage_text: db  "usage: RUNWITH [/FAST] [/SWITCH] [/MODE] [/BIOS] [/SLOW] [/RELOADS=t,m] [/CMOS=t,s]"
        db      " [/FREEZE] [/HOLD] [/TIME] program [tail]", 13, 10, "$"

        align   2
        times   512 db 0
stack_top:
