; FLOOR: the least a DOS program can do for ZELKA DOS /NOBOOT's two copies:
; C:\ZELKA\DOS.BAT to C:\AUTOEXEC.BAT and C:\ZELKA\DOS.SYS to C:\CONFIG.SYS,
; opened, read in 1 KiB pieces, written, closed; no messages, no checks
; beyond the carry flag. Exit code 0, or 1 when a call failed.
; Assembled with nasm -f bin.
        org     100h

start:
        mov     si, bat_source
        mov     di, bat_dest
        call    copy
        jc      fail
        mov     si, sys_source
        mov     di, sys_dest
        call    copy
        jc      fail
        mov     ax, 4C00h               ; int 21h AH=4Ch: end, code 0
        int     21h
fail:   mov     ax, 4C01h
        int     21h

; Copies the file named at SI to the one named at DI; carry on failure.
copy:
        mov     dx, si
        mov     ax, 3D00h               ; int 21h AX=3D00h: open for reading
        int     21h
        jc      .ret
        mov     [source], ax
        mov     dx, di
        xor     cx, cx
        mov     ah, 3Ch                 ; int 21h AH=3Ch: create or cut
        int     21h
        jc      .ret
        mov     [dest], ax
.block: mov     bx, [source]
        mov     cx, 1024
        mov     dx, buffer
        mov     ah, 3Fh                 ; int 21h AH=3Fh: read
        int     21h
        jc      .ret
        test    ax, ax
        jz      .close
        mov     cx, ax
        mov     bx, [dest]
        mov     dx, buffer
        mov     ah, 40h                 ; int 21h AH=40h: write
        int     21h
        jc      .ret
        cmp     ax, 1024
        je      .block
.close: mov     bx, [source]
        mov     ah, 3Eh                 ; int 21h AH=3Eh: close
        int     21h
        mov     bx, [dest]
        mov     ah, 3Eh
        int     21h
.ret:   ret

bat_source      db      'C:\ZELKA\DOS.BAT', 0
bat_dest        db      'C:\AUTOEXEC.BAT', 0
sys_source      db      'C:\ZELKA\DOS.SYS', 0
sys_dest        db      'C:\CONFIG.SYS', 0

section .bss
source          resw    1
dest            resw    1
buffer          resb    1024
