; CFGMARK.SYS: a character device driver that only shows it was loaded.
; CONFIG.SYS line:  DEVICE=C:\CFGMARK.SYS NAME
; Its init stores "ZM" and NAME (up to 8 characters, ended by a zero byte)
; in the BIOS's intra-application area at 0040:00F0, which CFGSHOW.COM
; reads. Every DOS from 3.3 on loads DEVICE= drivers, so a boot test can
; see which CONFIG.SYS a boot ran.
        org     0
        dd      -1              ; the next driver: none
        dw      8000h           ; a character device
        dw      strategy
        dw      interrupt
        db      "CFGMARK$"

request: dd     0

strategy:
        mov     [cs:request], bx
        mov     [cs:request + 2], es
        retf

interrupt:
        push    ax
        push    cx
        push    si
        push    di
        push    ds
        push    es
        lds     si, [cs:request]
        mov     word [si + 3], 0100h     ; done
        cmp     byte [si + 2], 0         ; init?
        jne     .out
        mov     word [si + 14], resident_end
        mov     [si + 16], cs
        lds     si, [si + 18]            ; the line after "DEVICE="
        mov     ax, 40h
        mov     es, ax
        mov     di, 0F0h
        mov     ax, "ZM"
        stosw
.path:  lodsb                            ; skip the driver's own path
        cmp     al, ' '
        ja      .path
.blank: cmp     al, ' '                  ; then blanks and tabs
        je      .next
        cmp     al, 9
        jne     .name
.next:  lodsb
        jmp     .blank
.name:  mov     cx, 8
.copy:  cmp     al, ' '
        jbe     .end
        stosb
        lodsb
        loop    .copy
.end:   mov     byte [es:di], 0
.out:   pop     es
        pop     ds
        pop     di
        pop     si
        pop     cx
        pop     ax
        retf
resident_end:
