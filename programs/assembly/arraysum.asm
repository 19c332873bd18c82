; The sum of seven 16-bit words in a loop counted down in ECX, on the
; processor.
%include "console80/console.inc"

section .data
global data_base                        ; where the stored data begins
data_base:
word_array: dw 1, 1, 2, 3, 5, 8, 13

section .text
global main
main:
        push ebx                        ; what main keeps for the C runtime
        push esi
        push edi
        push ebp

        mov edi, word_array
        mov ecx, 7
        mov eax, 0
.next:
        push edx                        ; EDX only lends itself to the widening
        movzx edx, word [edi]
        add eax, edx                    ; the word, widened with zeros
        pop edx
        add edi, 2                      ; its flags are the ones the dump shows
        loop .next
        call ShowCallerRegisters        ; EAX = 0x21, ECX = 0

        pop ebp
        pop edi
        pop esi
        pop ebx
        xor eax, eax                    ; exit code 0
        ret
