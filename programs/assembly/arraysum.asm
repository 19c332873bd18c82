; The sum of seven 16-bit words in a loop counted down in ECX, on the
; processor. What a learner sees here: `loop` decrements ECX and jumps while
; it is not zero, and changes no flag, so the dump after the loop shows the
; flags of the last instruction that set them, the `add edi, 2` of the last
; round; EDX is borrowed for the widening and given back, so that the dump
; shows it as the program found it.
%include "console80/console.inc"

section .data
; data_base marks where this program's data begins: the test that holds the
; program against its C++ twin reads every address in the dump as an offset
; from it, wherever the linker put the data.
global data_base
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
        push edx                        ; EDX only lends itself to the widening:
        movzx edx, word [edi]           ; the word, widened with zeros, since
        add eax, edx                    ; add takes no word into EAX
        pop edx                         ; EDX as it was, for the dump
        add edi, 2                      ; its flags are the ones the dump shows
        loop .next                      ; ECX - 1, and no flag changed
        call ShowCallerRegisters        ; EAX = 0x21, ECX = 0

        pop ebp
        pop edi
        pop esi
        pop ebx
        xor eax, eax                    ; exit code 0
        ret
