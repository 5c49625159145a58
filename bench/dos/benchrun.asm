; BENCHRUN: times runs of a DOS program by the BIOS tick count and counts the
; int 21h calls they make.
;
;   BENCHRUN <result file> <runs> <program> [its command tail]
;
; runs the program <runs> times in a row and appends one line to the result
; file:  "<ticks> <runs> <int 21h calls> <exit code of the last run>" CR LF.
; A tick is 1/18.2065 s (54.925 ms), counted by the BIOS at 0040:006C.
; The calls counted are the children's own, their final AH=4Ch included, not
; the EXEC that starts them. Assembled with nasm -f bin; 80386 or later.
        cpu     386
        org     100h
%include "exec.inc"

start:
        cld
        mov     sp, stack_top
        ; Keep 4 KB (code, data, stack); the rest of the segment goes back to
        ; DOS for the child.
        mov     ah, 4Ah                 ; int 21h AH=4Ah: resize our block
        mov     bx, 1000h / 16
        int     21h

        ; Command tail: result file, runs, program, then the child's tail.
        mov     si, 81h
        call    skip_blanks
        mov     [result_name], si
        call    end_word
        call    skip_blanks
        call    read_number
        mov     [runs], ax
        call    skip_blanks
        mov     [program], si
        call    end_word
        ; The child's tail: what follows, with its length byte in front.
        mov     di, child_tail + 1
        xor     cx, cx
.tail:  lodsb
        cmp     al, 0Dh
        je      .tail_done
        stosb
        inc     cx
        jmp     .tail
.tail_done:
        mov     al, 0Dh
        stosb
        mov     [child_tail], cl
        exec_block_in_our_segment

        ; Hook int 21h (AX=3521h / AX=2521h).
        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21 + 2], es
        push    cs
        pop     es
        mov     dx, hook21
        mov     ax, 2521h
        int     21h

        call    read_ticks
        mov     [start_ticks], eax
        mov     cx, [runs]
.run:   push    cx
        mov     [saved_sp], sp
        mov     byte [counting], 1
        mov     dx, [program]
        mov     bx, exec_block
        mov     ax, 4B00h               ; int 21h AX=4B00h: load and run
        int     21h
        back_from_exec
        mov     byte [counting], 0
        dec     dword [calls]           ; the EXEC itself went through the hook
        pop     cx
        jc      .failed
        loop    .run
        call    read_ticks
        sub     eax, [start_ticks]
        mov     [ticks], eax
        mov     ah, 4Dh                 ; int 21h AH=4Dh: child's exit code
        int     21h
        movzx   eax, al
        mov     [status], eax
        jmp     .report
.failed:
        inc     dword [calls]           ; a failed EXEC counted nothing else
        mov     dword [ticks], 0FFFFFFFFh
        mov     dword [status], 0FFFFFFFFh

.report:
        push    ds
        lds     dx, [old21]
        mov     ax, 2521h               ; int 21h AX=2521h: put the vector back
        int     21h
        pop     ds

        mov     di, line
        mov     eax, [ticks]
        call    put_number
        movzx   eax, word [runs]
        call    put_number
        mov     eax, [calls]
        call    put_number
        mov     eax, [status]
        call    put_number
        mov     byte [di - 1], 0Dh
        mov     byte [di], 0Ah
        inc     di
        sub     di, line
        mov     [line_size], di

        ; Append the line: open for writing or create, seek to the end.
        mov     dx, [result_name]
        mov     ax, 3D01h               ; int 21h AX=3D01h: open for writing
        int     21h
        jnc     .opened
        mov     dx, [result_name]
        xor     cx, cx
        mov     ah, 3Ch                 ; int 21h AH=3Ch: create
        int     21h
        jc      .done
.opened:
        mov     bx, ax
        mov     ax, 4202h               ; int 21h AX=4202h: to the end
        xor     cx, cx
        xor     dx, dx
        int     21h
        mov     ah, 40h                 ; int 21h AH=40h: write
        mov     cx, [line_size]
        mov     dx, line
        int     21h
        mov     ah, 3Eh                 ; int 21h AH=3Eh: close
        int     21h
.done:  mov     ax, 4C00h               ; int 21h AH=4Ch: end
        int     21h

; The tick count at 0040:006C, in EAX.
read_ticks:
        push    es
        push    word 40h
        pop     es
        cli
        mov     eax, [es:6Ch]
        sti
        pop     es
        ret

skip_blanks:
        cmp     byte [si], ' '
        je      .next
        cmp     byte [si], 9
        jne     .end
.next:  inc     si
        jmp     skip_blanks
.end:   ret

; Ends the word at SI with a zero; SI then points after it.
end_word:
        cmp     byte [si], ' '
        je      .cut
        cmp     byte [si], 9
        je      .cut
        cmp     byte [si], 0Dh
        je      .cut_cr
        inc     si
        jmp     end_word
.cut:   mov     byte [si], 0
        inc     si
        ret
.cut_cr:
        ; The tail ends here: leave a CR for the child's tail to stop at.
        mov     byte [si], 0
        mov     byte [si + 1], 0Dh
        inc     si
        ret

; A decimal number at SI into AX.
read_number:
        xor     ax, ax
.digit: movzx   bx, byte [si]
        sub     bl, '0'
        cmp     bl, 9
        ja      .end
        imul    ax, ax, 10
        add     ax, bx
        inc     si
        jmp     .digit
.end:   ret

; EAX in decimal at DI, then a blank.
put_number:
        mov     ebx, 10
        xor     cx, cx
.div:   xor     edx, edx
        div     ebx
        push    dx
        inc     cx
        test    eax, eax
        jnz     .div
.out:   pop     ax
        add     al, '0'
        stosb
        loop    .out
        mov     al, ' '
        stosb
        ret

; int 21h while a child runs: count the call, then go on to DOS.
hook21:
        cmp     byte [cs:counting], 0
        je      .chain
        add     dword [cs:calls], 1
.chain: jmp     far [cs:old21]

old21           dd      0
calls           dd      0
counting        db      0
        exec_block_data

section .bss
result_name     resw    1
program         resw    1
runs            resw    1
saved_sp        resw    1
line_size       resw    1
start_ticks     resd    1
ticks           resd    1
status          resd    1
child_tail      resb    130
line            resb    64
                resb    1024
stack_top:
