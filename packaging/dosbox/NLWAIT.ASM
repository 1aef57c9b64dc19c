; NLWAIT.COM: waits one second (the BIOS wait, INT 15h function 86h), then ends.
; DOSBox's CHOICE has no time-out, so the batch steps count these seconds instead.
; Assembled by hand, no zero byte; the 12 bytes of NLWAIT.COM:
;   B4 86 31 C9 B1 0F BA 40 42 CD 15 C3
        org 100h
        mov ah, 86h     ; B4 86     BIOS wait CX:DX microseconds
        xor cx, cx      ; 31 C9
        mov cl, 0Fh     ; B1 0F     CX:DX = 000F4240h = 1,000,000
        mov dx, 4240h   ; BA 40 42
        int 15h         ; CD 15
        ret             ; C3        to the INT 20h at the start of the PSP
