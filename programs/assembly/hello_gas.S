/* A greeting in colour and a number, from GNU as: the same source for
   i386 and x86-64, Linux and Windows. */
#include <console80/console-gas.inc>

#if CONSOLE80_BITS == 64
#define AT(name) name(%rip)
#else
#define AT(name) name
#endif

        .data
greeting:
        .asciz  "Hello from GNU as"
answer: .long   42

        .text
        .globl  main
main:
        invoke  SetTextAttribute, $FOREGROUND_GREEN|FOREGROUND_INTENSITY
        invoke  PutText, AT(greeting)
        invoke  SetTextAttribute, $FOREGROUND_RED|FOREGROUND_GREEN|FOREGROUND_BLUE
        invoke  PutNewline
        movl    AT(answer), %ecx
        invoke  PutUnsigned, %ecx       /* %ecx is 42 before and after */
        invoke  PutChar, $' '
        invoke  PutHex32, %ecx
        invoke  PutNewline
        xorl    %eax, %eax              /* main's result: exit code 0 */
        ret
