; EDRDOS.COM: a resident int 21h hook that makes the DOS under it answer the
; version calls as the DR-DOS family does, so that the tests can run
; ZELKA.COM on it in DOSBox.
;
;   EDRDOS           EDR-DOS 7.01.07: int 21h AX=3000h gives AX=0A07h, BH=EEh
;                    (its OEM number), BL=CX=0; AX=4452h gives AX=DX=1072h
;                    with the carry clear.
;   EDRDOS /SETVER   EDR-DOS under SETVER faking version 5.00: AX=3000h
;                    gives AX=0005h, BH=EEh; AX=4452h goes to the DOS below,
;                    which refuses it (carry set), as EDR-DOS then does.
;   EDRDOS /OEM0     a member that says IBM's OEM number: AX=3000h gives
;                    AX=0006h, BH=00h; AX=4452h as EDR-DOS.
; Every other call goes straight to the DOS below.
        org     100h
%include "resident.inc"
        jmp     install

old21:  dd      0
version: dw     0A07h
oem:    db      0EEh
setver: db      0

hook:
        cmp     ah, 30h
        je      .version
        cmp     ax, 4452h
        jne     .chain
        cmp     byte [cs:setver], 0
        jne     .chain
        mov     ax, 1072h
        mov     dx, ax
        push    bp
        mov     bp, sp
        and     byte [bp + 6], 0FEh     ; the carry of the caller's flags
        pop     bp
        iret
.version:
        mov     ax, [cs:version]
        mov     bh, [cs:oem]
        xor     bl, bl
        xor     cx, cx
        iret
.chain: jmp     far [cs:old21]

resident_end:

install:
        skip_blanks .hook, .blanks
        cmp     byte [si + 1], 'O'
        je      .oem0
        mov     byte [setver], 1
        mov     word [version], 0005h
        jmp     .hook
.oem0:  mov     byte [oem], 0
        mov     word [version], 0006h
.hook:
        hook_vector 21h, old21, hook
        stay_resident
