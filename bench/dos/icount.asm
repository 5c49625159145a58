; ICOUNT: the shell of a FreeDOS boot in Bochs that runs the programs listed
; in C:\ICOUNT.TXT one after another, each between two magic breakpoints
; (xchg bx, bx): Bochs's debugger stops at both and prints the tick count,
; which with a fixed ips and no clock sync advances by one per instruction.
; The difference of the two counts is what the EXEC, the program and its
; end cost, all inside the one machine. Then it powers Bochs off.
;
;   CONFIG.SYS: SHELL=C:\ICOUNT.COM
;   C:\ICOUNT.TXT: one "PROGRAM tail" a line, CR LF
;
; Each exit code goes to port E9h ("status N" and a newline), which Bochs
; prints with port_e9_hack. Assembled with nasm -f bin; 80386 or later.
        cpu     386
        org     100h
%include "exec.inc"

LIST_MAX equ    2048

start:
        cld
        mov     sp, stack_top
        ; Keep 4 KB; the rest of the memory goes back to DOS for the children.
        mov     ah, 4Ah                 ; int 21h AH=4Ah: resize our block
        mov     bx, 1000h / 16
        int     21h

        mov     dx, list_name
        mov     ax, 3D00h               ; int 21h AX=3D00h: open for reading
        int     21h
        jc      off
        mov     bx, ax
        mov     cx, LIST_MAX
        mov     dx, list
        mov     ah, 3Fh                 ; int 21h AH=3Fh: read
        int     21h
        jc      off
        add     ax, list
        mov     [list_end], ax
        mov     ah, 3Eh                 ; int 21h AH=3Eh: close
        int     21h

        exec_block_in_our_segment
        mov     si, list

next:   ; Blank lines and line ends.
        cmp     si, [list_end]
        jae     off
        cmp     byte [si], 0Dh
        je      .skip
        cmp     byte [si], 0Ah
        jne     .line
.skip:  inc     si
        jmp     next
.line:  mov     [program], si
.name:  cmp     si, [list_end]
        jae     .named
        mov     al, [si]
        cmp     al, ' '
        je      .named
        cmp     al, 0Dh
        je      .named
        cmp     al, 0Ah
        je      .named
        inc     si
        jmp     .name
.named: mov     di, child_tail + 1
        xor     cx, cx
.tail:  cmp     si, [list_end]
        jae     .tailed
        mov     al, [si]
        cmp     al, 0Dh
        je      .tailed
        cmp     al, 0Ah
        je      .tailed
        mov     [di], al
        inc     di
        inc     cx
        inc     si
        jmp     .tail
.tailed:
        mov     byte [di], 0Dh
        mov     [child_tail], cl
        ; The name ends where its tail begins: a zero there, the tail copied.
        mov     di, [program]
.cut:   mov     al, [di]
        cmp     al, ' '
        je      .zero
        cmp     al, 0Dh
        je      .zero
        cmp     al, 0Ah
        je      .zero
        inc     di
        jmp     .cut
.zero:  mov     [saved_char], al
        mov     [saved_at], di
        mov     byte [di], 0

        mov     [saved_sp], sp
        mov     [saved_si], si
        mov     dx, [program]
        mov     bx, exec_block
        xchg    bx, bx                  ; magic breakpoint: the count begins
        mov     ax, 4B00h               ; int 21h AX=4B00h: load and run
        int     21h
        xchg    bx, bx                  ; magic breakpoint: the count ends
        back_from_exec
        mov     si, [saved_si]
        mov     di, [saved_at]
        mov     al, [saved_char]
        mov     [di], al
        mov     ax, 'E' << 8 | '0'      ; the EXEC failed
        jc      .report
        mov     ah, 4Dh                 ; int 21h AH=4Dh: child's exit code
        int     21h
        aam                             ; AH tens, AL units (codes below 100)
        add     ax, '00'
        xchg    al, ah
.report:
        push    ax
        mov     bx, status_text
.text:  mov     al, [bx]
        test    al, al
        jz      .texted
        out     0E9h, al
        inc     bx
        jmp     .text
.texted:
        pop     ax
        cmp     al, '0'                 ; no leading zero (and no tens for 'E')
        je      .units
        out     0E9h, al
.units: mov     al, ah
        out     0E9h, al
        mov     al, 0Ah
        out     0E9h, al
        jmp     next

off:    ; Bochs ends when "Shutdown" is written to port 8900h.
        mov     dx, 8900h
        mov     si, shutdown
        mov     cx, 8
.out:   lodsb
        out     dx, al
        loop    .out
        hlt
        jmp     off

list_name       db      'C:\ICOUNT.TXT', 0
status_text     db      'status ', 0
shutdown        db      'Shutdown'
        exec_block_data

section .bss
list_end        resw    1
program         resw    1
saved_sp        resw    1
saved_si        resw    1
saved_at        resw    1
saved_char      resb    1
child_tail      resb    130
list            resb    LIST_MAX
                resb    512
stack_top:
