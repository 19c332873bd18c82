; EAX = -val2 + (7 - val3 - val1) over three stored signed 32-bit integers,
; on the processor: 15 + (-21) = -6.
%include "console80/console.inc"

section .data
; data_base marks where this program's data begins: the test that holds the
; program against its C++ twin reads every address in the dump as an offset
; from it, wherever the linker put the data.
global data_base
data_base:
val1:   dd 8
val2:   dd -15
val3:   dd 20

section .text
global main
main:
        push ebx                        ; what main keeps for the C runtime
        push esi
        push edi
        push ebp

        mov eax, [val2]                 ; EAX = 0xFFFFFFF1
        neg eax                         ; EAX = 0x0000000F
        mov ebx, 7
        sub ebx, [val3]                 ; EBX = 0xFFFFFFF3
        sub ebx, [val1]                 ; EBX = 0xFFFFFFEB
        add eax, ebx                    ; EAX = 0xFFFFFFFA
        call ShowCallerRegisters

        pop ebp
        pop edi
        pop esi
        pop ebx
        xor eax, eax                    ; exit code 0
        ret
