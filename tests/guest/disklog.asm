; DISKLOG.COM: a resident int 21h hook that writes down, for the boot tests,
; each call that commits a file (AH=68h, "<68>") and each that writes DOS's
; buffers back to the disk (AH=0Dh, "<0D>") on the debug console (port
; E9h). The emulator keeps what comes there outside the guest, so the record
; outlives the restart and shows what the last program did before it. Every
; call goes on to DOS.
        org     100h
%include "resident.inc"
        jmp     install

old21:  dd      0
commit: db      "<68>", 0
flush:  db      "<0D>", 0

hook:
        cmp     ah, 68h
        je      .commit
        cmp     ah, 0Dh
        jne     .chain
        push    ax
        push    dx
        push    si
        say_text flush
        jmp     .said
.commit:
        push    ax
        push    dx
        push    si
        say_text commit
.said:  pop     si
        pop     dx
        pop     ax
.chain: jmp     far [cs:old21]

resident_end:

install:
        hook_vector 21h, old21, hook
        stay_resident
