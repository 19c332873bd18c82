; A running sum in assembly on console80: reads signed integers, one a line,
; until an entry is 0, empty or not a valid number, then prints the sum in
; decimal and in hexadecimal. The sum stays in ECX, which a plain C call
; may change and invoke keeps. The same source
; assembles for 32 and 64 bits, Linux and Windows (-f elf32, elf64, win32,
; win64).
%include "console80/console.inc"

section .data
prompt:   db "Number (empty line to end): ", 0
sum_text: db "Sum: ", 0
hex_text: db " = 0x", 0

section .text
global main
main:
        xor ecx, ecx                    ; the sum
.next:
        invoke PutText, prompt
        invoke ReadSigned               ; EAX = the number, CF = 1 if invalid
        jc .done
        test eax, eax
        jz .done                        ; 0, or an empty line
        add ecx, eax
        jmp .next
.done:
        invoke SetTextAttribute, FOREGROUND_GREEN | FOREGROUND_INTENSITY
        invoke PutText, sum_text
        invoke PutSigned, ecx
        invoke PutText, hex_text
        invoke PutHex32, ecx
        invoke SetTextAttribute, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE
        invoke PutNewline
        xor eax, eax                    ; exit code 0
        ret
