; Two numbers read at the keyboard, and their sum.
section .data
first:  db "A number: ", 0
second: db "Another: ", 0
sum:    db "Their sum: ", 0

section .text
global main
main:
        push ebx                        ; what main keeps for its caller
        invoke PutText, first
        invoke ReadSigned               ; the value in EAX, CF set if invalid
        mov ebx, eax
        invoke PutText, second
        invoke ReadSigned
        add ebx, eax
        invoke PutText, sum
        invoke PutSigned, ebx
        invoke PutNewline
        pop ebx
        xor eax, eax
        ret
