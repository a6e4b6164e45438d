; start.asm - the entry of TRAX.EXE and the routines that juggle segments.
;
; Memory model (small): CS is the code segment, DS = ES = SS the data
; segment, which holds the constants, the data, the zeroed data and the
; stack.  The compiler's code is 32-bit code with size prefixes (gcc -m16);
; it keeps pointers as 32-bit offsets into DS, so the upper halves of ESP,
; EBP and of every pointer must stay zero, and ES must always equal DS (the
; string instructions the compiler emits write through ES).
;
; Functions called from C++ follow the 32-bit cdecl convention: 4-byte
; arguments from [esp+4] on, a 4-byte return address (o32 call / o32 ret),
; EBX, ESI, EDI and EBP preserved.
;
; Sections: entry, the call gate, far memory, the critical-error handler.

        bits 16

        extern dosMain
        extern __bss_start, __bss_end, __stack_top

        global _start
        global dosCall
        global farRead
        global farWrite
        global dataSegment

; =================================================================== entry

        section .text.start progbits alloc exec nowrite align=16

; On entry DOS left DS = ES = the PSP; SS:SP is the data segment and the top
; of the stack, as the EXE header says.
_start:
        cld
        ; Nothing of 32 bits before this: a 386 or later?  Bits 12-15 of the
        ; flags stay set on an 8086 and stay clear on a 286 in real mode.
        pushf
        pop cx                          ; the flags as they were
        mov ax, cx
        and ax, 0FFFh
        push ax
        popf
        pushf
        pop ax
        and ax, 0F000h
        cmp ax, 0F000h
        je .before386
        mov ax, cx
        or ax, 7000h
        push ax
        popf
        pushf
        pop ax
        push cx
        popf
        test ax, 7000h
        jnz .is386
.before386:
        push cx
        popf
        push cs
        pop ds
        mov dx, needs386
        mov ah, 09h
        int 21h
        mov ax, 4C01h
        int 21h
.is386:
        mov bx, es                      ; the PSP, kept in BX for now
        mov ax, ss
        mov ds, ax
        mov es, ax
        movzx esp, sp
        xor ebp, ebp

        ; The zeroed data: DOS gives the memory beyond the image as it is.
        mov di, __bss_start
        mov cx, __bss_end
        sub cx, di
        xor al, al
        rep stosb

        ; The memory block shrinks to what the program uses, so that the
        ; command interpreter of /c: finds room: from the PSP up to the top
        ; of the stack.
        mov ax, ds
        sub ax, bx
        mov dx, __stack_top
        add dx, 15
        shr dx, 4
        add ax, dx
        mov si, ax                      ; paragraphs from the PSP on
        push es
        mov es, bx
        mov bx, si
        mov ah, 4Ah
        int 21h
        mov bx, es                      ; the PSP again
        pop es
        ; The PSP's word at 2 names the segment past the block: it now
        ; names the end of the shrunk block.
        push ds
        mov ds, bx
        mov ax, bx
        add ax, si
        mov [2], ax
        pop ds

        ; A drive that is not ready makes the call fail instead of asking
        ; Abort, Retry, Fail.  DOS restores the vector when the program ends.
        push ds
        push cs
        pop ds
        mov dx, criticalError
        mov ax, 2524h
        int 21h
        pop ds

        fninit

        movzx eax, bx
        push eax
        call dword dosMain              ; o32, rel32; never comes back
.halt:
        hlt
        jmp .halt

needs386:
        db "TRAX.EXE needs a 386 or later.", 13, 10, "$"

; ========================================================== the call gate

        section .text.dos progbits alloc exec nowrite align=16

; void dosCall(uint32_t target, DosRegs* regs, int32_t asInterrupt)
;
; Calls target (segment in the high word, offset in the low word) with AX,
; BX, CX, DX, SI, DI, DS and ES from *regs, as an interrupt handler (flags
; pushed first, interrupts off) or as a far procedure, and stores what the
; registers and the flags were when it came back.  EXEC on old DOS versions
; loses SS:SP, so both are kept in the code segment across the call.
;
; DosRegs: ax 0, bx 2, cx 4, dx 6, si 8, di 10, ds 12, es 14, flags 16.
dosCall:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        push ds
        push es
        mov eax, [ebp+8]
        mov [cs:gateTarget], eax
        mov eax, [ebp+16]
        mov [cs:gateAsInterrupt], al
        mov esi, [ebp+12]
        mov [cs:gateRegs], si
        mov [cs:gateSs], ss
        mov [cs:gateSp], sp
        mov ax, [si+0]
        mov bx, [si+2]
        mov cx, [si+4]
        mov dx, [si+6]
        mov di, [si+10]
        push word [si+12]
        push word [si+14]
        mov si, [si+8]
        pop es
        pop ds
        cmp byte [cs:gateAsInterrupt], 0
        je .call
        pushf
        cli
.call:
        call far [cs:gateTarget]
        cli
        mov ss, [cs:gateSs]
        mov sp, [cs:gateSp]
        sti
        pushf
        push es
        push ds
        push di
        push si
        push dx
        push cx
        push bx
        push ax
        mov ax, ss
        mov ds, ax
        mov si, [cs:gateRegs]
        pop word [si+0]
        pop word [si+2]
        pop word [si+4]
        pop word [si+6]
        pop word [si+8]
        pop word [si+10]
        pop word [si+12]
        pop word [si+14]
        pop word [si+16]
        pop es
        pop ds
        pop edi
        pop esi
        pop ebx
        pop ebp
        movzx esp, sp
        o32 ret

        align 4
gateTarget:      dd 0
gateSs:          dw 0
gateSp:          dw 0
gateRegs:        dw 0
gateAsInterrupt: db 0

; ============================================================= far memory

; void farRead(void* dst, uint32_t segment, uint32_t offset, uint32_t count)
; Copies count bytes from segment:offset into the data segment.
farRead:
        push ebp
        mov ebp, esp
        push esi
        push edi
        push ds
        mov edi, [ebp+8]
        mov ecx, [ebp+20]
        mov esi, [ebp+16]
        mov ax, [ebp+12]
        mov ds, ax
        cld
        rep movsb
        pop ds
        pop edi
        pop esi
        pop ebp
        o32 ret

; void farWrite(uint32_t segment, uint32_t offset, const void* src, uint32_t count)
; Copies count bytes from the data segment to segment:offset.
farWrite:
        push ebp
        mov ebp, esp
        push esi
        push edi
        push es
        mov ax, [ebp+8]
        mov es, ax
        mov edi, [ebp+12]
        mov esi, [ebp+16]
        mov ecx, [ebp+20]
        cld
        rep movsb
        pop es
        pop edi
        pop esi
        pop ebp
        o32 ret

; uint16_t dataSegment(void)
dataSegment:
        xor eax, eax
        mov ax, ds
        o32 ret

; ================================================ critical-error handler

; INT 24h: fail the call that met the error (DOS 3.0 and later).
criticalError:
        mov al, 3
        iret

        section .note.GNU-stack noalloc noexec nowrite progbits
