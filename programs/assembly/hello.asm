; A greeting in colour and a number, from NASM: the same source for
; -f elf32, elf64, win32 and win64.
%include "console80/console.inc"

section .data
greeting: db "Hello from NASM", 0
answer:   dd 42

section .text
global main
main:
        invoke SetTextAttribute, FOREGROUND_GREEN | FOREGROUND_INTENSITY
        invoke PutText, greeting
        invoke SetTextAttribute, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE
        invoke PutNewline
        mov ecx, [answer]
        invoke PutUnsigned, ecx         ; ECX is 42 before and after
        invoke PutChar, ' '
        invoke PutHex32, ecx
        invoke PutNewline
        xor eax, eax                    ; main's result: exit code 0
        ret
