; A 16-bit increment and decrement of AX, on the processor: they set ZF, SF,
; OF, PF and AF and leave the carry as it was. What a learner sees here:
; inc and dec are no add and sub of 1, since the carry goes through them
; unchanged, and the dump's CF is whatever the C runtime left.
%include "console80/console.inc"

section .text
global main
main:
        push ebx                        ; what main keeps for the C runtime
        push esi
        push edi
        push ebp

        mov ax, 0x1000
        inc ax                          ; AX = 0x1001: no status flag set
        call ShowCallerRegisters
        dec ax                          ; AX = 0x1000: PF set
        call ShowCallerRegisters

        pop ebp
        pop edi
        pop esi
        pop ebx
        xor eax, eax                    ; exit code 0
        ret
