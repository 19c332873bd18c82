; A text and its NUL copied byte by byte, on the processor, then the copy
; shown without the NUL.
%include "console80/console.inc"

section .data
; data_base marks where this program's data begins: the test that holds the
; program against its C++ twin reads every address in the dump as an offset
; from it, wherever the linker put the data.
global data_base
data_base:
source_text: db "This is the source string", 0
target_text: times 26 db 0

section .text
global main
main:
        push ebx                        ; what main keeps for the C runtime
        push esi
        push edi
        push ebp

        mov esi, 0
        mov ecx, 26
.copy:
        mov al, [source_text + esi]
        mov [target_text + esi], al
        inc esi
        loop .copy
        mov esi, target_text
        mov ebx, 1
        mov ecx, 25
        invoke ShowMemoryAt, esi, ecx, ebx

        pop ebp
        pop edi
        pop esi
        pop ebx
        xor eax, eax                    ; exit code 0
        ret
