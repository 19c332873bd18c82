; 32-bit loads from byte offsets 1, 2 and 3 inside two arrays of 16-bit
; words, on the processor: the bytes come as they lie in memory, straddling
; the words.
%include "console80/console.inc"

section .data
; data_base marks where this program's data begins: the test that holds the
; program against its C++ twin reads every address in the dump as an offset
; from it, wherever the linker put the data.
global data_base
data_base:
array1: dw 0x1000, 0x2000, 0x3000, 0x4000
array2: dw -1, -2, -3, -4

section .text
global main
main:
        push ebx                        ; what main keeps for the C runtime
        push esi
        push edi
        push ebp

        mov esi, array1
        mov edi, array2
        mov eax, esi
        mov ebx, [esi + 1]              ; 0x00200010
        mov ecx, [esi + 2]              ; 0x30002000
        mov edx, [esi + 3]              ; 0x00300020
        call ShowCallerRegisters
        mov eax, edi
        mov ebx, [edi + 1]              ; 0xFDFFFEFF
        mov ecx, [edi + 2]              ; 0xFFFDFFFE
        mov edx, [edi + 3]              ; 0xFCFFFDFF
        call ShowCallerRegisters

        pop ebp
        pop edi
        pop esi
        pop ebx
        xor eax, eax                    ; exit code 0
        ret
