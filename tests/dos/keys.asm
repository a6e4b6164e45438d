; keys.asm - KEYS.COM: puts keys into the BIOS keyboard buffer (INT 16h
; AH=05h), so that a case of the DOSBox suite can type at the console.
;
;   KEYS text
;
; Every character of text is one key; blanks are skipped.  ~r is Enter,
; ~s Space, ~e Esc, ~d Down (an extended key: 0, then scan code 50h), ~~ a ~.
; The buffer holds 15 keys.  Ends with 1 when a key did not fit.

        bits 16
        org 100h

        mov si, 81h
        mov cl, [80h]
        xor ch, ch
        xor bx, bx                      ; BL: 1 once a key did not fit
.next:
        jcxz .done
        lodsb
        dec cx
        cmp al, ' '
        je .next
        cmp al, 0Dh
        je .done
        mov dx, ax
        xor dh, dh                      ; a plain key: no scan code
        cmp al, '~'
        jne .store
        jcxz .done
        lodsb
        dec cx
        mov dx, 1C0Dh
        cmp al, 'r'
        je .store
        mov dx, 3920h
        cmp al, 's'
        je .store
        mov dx, 011Bh
        cmp al, 'e'
        je .store
        mov dx, 5000h
        cmp al, 'd'
        je .store
        mov dx, 007Eh
.store:
        push cx
        mov cx, dx
        mov ah, 05h
        int 16h
        pop cx
        or bl, al
        jmp .next
.done:
        mov al, bl
        mov ah, 4Ch
        int 21h
