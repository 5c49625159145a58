; CONBREAK.COM: a resident stand-in for the console of MS-DOS (its CON
; driver in IO.SYS) at a Ctrl-Break, for the boot tests: FreeDOS reads the
; BIOS's break flag itself and hands the waiting program a ^C; MS-DOS does
; not.
;
; On MS-DOS the Ctrl-Break handler (int 1Bh) of IO.SYS only notes a ^C for
; its CON driver. The driver hands a noted character out first; otherwise
; it reads the BIOS (int 16h), throws away the 0000h word the BIOS stores
; after a Ctrl-Break and waits on. int 21h AH=07h waits in that driver and
; checks for no break itself, so without IO.SYS's int 1Bh handler a
; Ctrl-Break leaves it waiting until another key comes.
;
; Installed, CONBREAK points int 1Bh at a handler that notes the ^C (and
; calls no other) and answers int 21h AH=07h as that driver does: the noted
; character first, else the next BIOS key, a 0000h word taken out and
; skipped, an extended key as 0 with its scan code noted for the next call.
; Every other call goes straight to DOS, but for AX=0D5Ch, which answers
; the noted character in AL. The tests read standard input only from the
; keyboard while it is installed.
;
; CONBREAK /HELD, run later, installs nothing: it asks int 21h AX=0D5Ch
; and appends "held ^C" or "held nothing" to C:\BOOT\HELD.OUT, what the
; console would hand the next program that reads it (the shell). Without
; CONBREAK resident that call is DOS's disk reset, which leaves AL alone.
; (AH=0Bh would ask DOS, which with a break noted calls int 23h and asks
; whether to end the batch file.)
        org     100h
%include "resident.inc"
        jmp     install

old21:  dd      0
old1b:  dd      0               ; kept by hook_vector, never called
noted:  db      0               ; the character the driver hands out next

ctrl_break:
        mov     byte [cs:noted], 3
        iret

hook:
        cmp     ax, 0D5Ch
        jne     .read
        mov     al, [cs:noted]
        iret
.read:  cmp     ah, 07h
        jne     .chain
        sti
.wait:  mov     al, [cs:noted]
        or      al, al
        jnz     .noted
        mov     ah, 01h
        int     16h                     ; int 16h AH=01h: is a key waiting?
        jz      .wait
        mov     ah, 00h
        int     16h                     ; int 16h AH=00h: take it
        or      ax, ax
        jz      .wait                   ; the word after a Ctrl-Break
        or      al, al
        jnz     .done
        mov     [cs:noted], ah          ; an extended key: its scan code next
        jmp     .done
.noted: mov     byte [cs:noted], 0
.done:  iret
.chain: jmp     far [cs:old21]

resident_end:

held_name:  db      "C:\BOOT\HELD.OUT", 0
held_yes:   db      "held ^C", 13, 10
held_no:    db      "held nothing", 13, 10
held_end:

install:
        cmp     byte [80h], 0
        je      .install
        mov     ax, 0D5Ch
        int     21h                     ; int 21h AX=0D5Ch: the noted character
        mov     si, held_yes
        mov     di, held_no
        cmp     al, 3
        je      .say
        mov     si, held_no
        mov     di, held_end
.say:   append_to_file held_name, si, di, .end
.end:   mov     ax, 4C00h
        int     21h                     ; int 21h AH=4Ch: end
.install:
        hook_vector 1Bh, old1b, ctrl_break
        hook_vector 21h, old21, hook
        stay_resident
