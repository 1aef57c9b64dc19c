; NLWAIT.COM: waits for a batch step's answer.   NLWAIT answer failed seconds
; Looks every 50 ms (the BIOS wait, INT 15h function 86h, which DOSBox times by the host's
; clock) whether the file `answer` or the file `failed` can be opened, for at most `seconds`
; (digits, 0 to 3276). An open sees a file that a host program made even where the drive's
; cache of the directory (which IF EXIST reads) has not caught up yet.
; ERRORLEVEL 1: `answer` is there; 2: `failed` is there; 0: neither within the time;
; 3: the arguments are wrong. Assembled with nasm: nasm -f bin -o NLWAIT.COM NLWAIT.ASM
        cpu     186
        org     100h
        mov     si, 81h         ; the command tail, ended by CR
        call    token
        jc      bad
        mov     [answer], di
        call    token
        jc      bad
        mov     [failed], di
        call    token
        jc      bad
        xor     ax, ax          ; the seconds, read digit by digit
digit:  mov     cl, [di]
        test    cl, cl
        jz      counted
        sub     cl, '0'
        cmp     cl, 9
        ja      bad
        mov     bx, 10
        mul     bx
        jc      bad
        add     al, cl
        adc     ah, 0
        jc      bad
        inc     di
        jmp     digit
counted:
        mov     bx, 20          ; looks: 20 a second
        mul     bx
        jc      bad
        mov     [left], ax
look:   mov     dx, [answer]
        call    opens
        mov     al, 1
        jnc     quit
        mov     dx, [failed]
        call    opens
        mov     al, 2
        jnc     quit
        xor     al, al
        cmp     word [left], 0
        je      quit
        dec     word [left]
        mov     ah, 86h         ; CX:DX = 50,000 microseconds
        xor     cx, cx
        mov     dx, 50000
        int     15h
        jmp     look
bad:    mov     al, 3
quit:   mov     ah, 4Ch         ; ends with ERRORLEVEL AL
        int     21h

; Carry clear when the file named at DS:DX can be opened for reading; it is closed at once.
opens:  mov     ax, 3D00h
        int     21h
        jc      .no
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
        clc
.no:    ret

; The next word of the tail from SI: DI at its start, ended by a zero byte put in place of
; the blank or CR after it; SI past it. Carry set when there is none.
token:  mov     al, [si]
        cmp     al, ' '
        je      .blank
        cmp     al, 9
        jne     .start
.blank: inc     si
        jmp     token
.start: cmp     al, 0Dh
        je      .none
        test    al, al
        jz      .none
        mov     di, si
.scan:  inc     si
        mov     al, [si]
        cmp     al, ' '
        je      .end
        cmp     al, 9
        je      .end
        cmp     al, 0Dh
        jne     .scan
        mov     byte [si], 0    ; the last word: SI stays on its end
        clc
        ret
.end:   mov     byte [si], 0
        inc     si
        clc
        ret
.none:  stc
        ret

answer: dw      0
failed: dw      0
left:   dw      0
