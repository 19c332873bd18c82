; An 8-bit addition that carries out of AL and an 8-bit subtraction that
; borrows, on the processor, with a dump of its registers before, between
; and after them. What a learner sees here: an 8-bit operation sets the
; flags by AL alone (CF the carry out of bit 7, ZF for AL = 0), and leaves
; the rest of EAX as it was.
%include "console80/console.inc"

section .text
global main
main:
        push ebx                        ; what main keeps for the C runtime
        push esi
        push edi
        push ebp

        mov al, 0xFF
        call ShowCallerRegisters
        add al, 0x01                    ; AL = 0x00: CF, ZF, PF and AF set
        call ShowCallerRegisters
        sub al, 0xFF                    ; AL = 0x01: a borrow, CF and AF set
        call ShowCallerRegisters

        pop ebp
        pop edi
        pop esi
        pop ebx
        xor eax, eax                    ; exit code 0
        ret
