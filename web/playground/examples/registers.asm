; The processor's own registers and flags, before and after an addition that
; carries out of bit 31.
section .text
global main
main:
        mov eax, 0x12345678
        call ShowCallerRegisters
        mov ebx, 0xF0000000
        add eax, ebx                    ; 0x02345678 and a carry: CF = 1
        call ShowCallerRegisters
        xor eax, eax
        ret
