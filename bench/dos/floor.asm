; FLOOR: the least a DOS program can do for ZELKA DOS /NOBOOT's two copies:
; C:\ZELKA\DOS.BAT to C:\AUTOEXEC.BAT and C:\ZELKA\DOS.SYS to C:\CONFIG.SYS,
; opened, read in 1 KiB pieces, written, closed; no messages, no checks
; beyond the carry flag. Exit code 0, or 1 when a call failed.
; Assembled with nasm -f bin. Defines make the other floors of the
; instruction counts (bench/dos/icount.sh):
;   -DPAIR='BIG'       the pair C:\ZELKA\BIG.BAT and BIG.SYS instead
;   -DWRITES=file      also ZELKA's console output: the screen cleared through
;                      the BIOS, then the writes of the file's macros
;                      writes_before, writes_between and writes_after (the
;                      same calls with the same bytes as ZELKA's, before,
;                      between and after the copies; writes_data holds the
;                      bytes)
;   -DNOCOPY           no copies (the help screen)
;   -DEXIT=n           the exit code on success
        org     100h

%ifndef PAIR
%define PAIR 'DOS'
%endif
%ifndef EXIT
%define EXIT 0
%endif

%ifdef WRITES
%defstr WRITES_FILE WRITES
%include WRITES_FILE
; One write of n bytes at the label to a standard handle.
%macro  write 3
        mov     bx, %1
        mov     dx, %2
        mov     cx, %3
        mov     ah, 40h                 ; int 21h AH=40h: write to a handle
        int     21h
%endmacro
%else
%define writes_before
%define writes_between
%define writes_after
%define writes_data
%endif

start:
%ifdef WRITES
        mov     ax, 0600h               ; int 10h AH=06h: blank the 80 x 25 screen
        mov     bh, 07h
        xor     cx, cx
        mov     dx, 184Fh
        int     10h
        mov     ah, 02h                 ; int 10h AH=02h: cursor to the top left
        xor     bh, bh
        xor     dx, dx
        int     10h
%endif
        writes_before
%ifndef NOCOPY
        mov     si, bat_source
        mov     di, bat_dest
        call    copy
        jc      fail
        writes_between
        mov     si, sys_source
        mov     di, sys_dest
        call    copy
        jc      fail
        writes_after
%endif
        mov     ax, 4C00h | EXIT        ; int 21h AH=4Ch: end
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

bat_source      db      'C:\ZELKA\', PAIR, '.BAT', 0
bat_dest        db      'C:\AUTOEXEC.BAT', 0
sys_source      db      'C:\ZELKA\', PAIR, '.SYS', 0
sys_dest        db      'C:\CONFIG.SYS', 0

        writes_data

section .bss
source          resw    1
dest            resw    1
buffer          resb    1024
