/* Routines of one invoke each with an operand as a learner writes it, as
   invoke_operands.asm, from GNU as. */
#include <console80/console-gas.inc>

#if defined(_WIN32) && !defined(__x86_64__)
#define ROUTINE(name) .globl _##name; _##name:
#define AT(name) _##name
#else
#define ROUTINE(name) .globl name; name:
#define AT(name) name
#endif
#if defined(__x86_64__)
#define MEMORY(name) name(%rip)
#define SP_REGISTER %rsp
#define BX_REGISTER %rbx
#define CX_REGISTER %rcx
#define WORD_SIZE 8
#define STACK_UNITS 4
#define PUSH pushq
#define LEA leaq
#else
#define MEMORY(name) name
#define SP_REGISTER %esp
#define BX_REGISTER %ebx
#define CX_REGISTER %ecx
#define WORD_SIZE 4
#define STACK_UNITS 2
#define PUSH pushl
#define LEA leal
#endif

        .data
ROUTINE(gas_operand_text)
        .asciz  "Kept"
byte_value:  .byte 0xFD
word_values: .short 5, 0xFFFF
        .p2align 3
qword_value: .quad 0x1122334455667788
minus_five:  .quad -5
three:       .byte 3
ROUTINE(gas_operand_table)
        .long   0x0BAD0BAD, 0x600DF00D

        .text
ROUTINE(gas_operand_signed_byte)
        invoke  PutSigned, byte MEMORY(byte_value)
        ret
ROUTINE(gas_operand_unsigned_byte)
        invoke  PutUnsigned, byte MEMORY(byte_value)
        ret
ROUTINE(gas_operand_unsigned_word)
        invoke  PutUnsigned, word MEMORY(word_values)
        ret
ROUTINE(gas_operand_signed_word)
        invoke  PutSigned, word MEMORY(word_values+2)
        ret
ROUTINE(gas_operand_hex32_ax)
        invoke  PutHex32, %ax
        ret
ROUTINE(gas_operand_signed_al)
        invoke  PutSigned, %al
        ret
ROUTINE(gas_operand_char_al)
        invoke  PutChar, %al
        ret
ROUTINE(gas_operand_hex32_dh)
        invoke  PutHex32, %dh
        ret
ROUTINE(gas_operand_top_of_stack)
        PUSH    $0x600DF00D
        invoke  PutHex32, (SP_REGISTER)
        LEA     WORD_SIZE(SP_REGISTER), SP_REGISTER
        ret
ROUTINE(gas_operand_stack_pointer)
        invoke  PutHex32, SP_REGISTER
        ret
ROUTINE(gas_operand_stack_memory_dump)
        PUSH    $0x22222222
        PUSH    $0x11111111
        invoke  ShowMemoryAt, SP_REGISTER, $STACK_UNITS, $4
        LEA     2*WORD_SIZE(SP_REGISTER), SP_REGISTER
        ret
ROUTINE(gas_operand_indexed)
        invoke  PutHex32, (BX_REGISTER,CX_REGISTER,4)
        ret
ROUTINE(gas_operand_indexed_stack)
        PUSH    $0x600DF00D
        PUSH    $0x0BAD0BAD
        invoke  PutHex32, (SP_REGISTER,CX_REGISTER,WORD_SIZE)
        LEA     2*WORD_SIZE(SP_REGISTER), SP_REGISTER
        ret
ROUTINE(gas_operand_text_offset)
        invoke  PutText, MEMORY(AT(gas_operand_text)+1)
        ret
ROUTINE(gas_operand_low_half)
#if defined(__x86_64__)
        invoke  PutHex32, qword MEMORY(qword_value)
#else
        invoke  PutHex32, dword MEMORY(qword_value)
#endif
        ret
ROUTINE(gas_operand_signed64_qword)
        invoke  PutSigned64, qword MEMORY(minus_five)
        ret
ROUTINE(gas_operand_unsigned64_byte)
        invoke  PutUnsigned64, byte MEMORY(byte_value)
        ret
ROUTINE(gas_operand_signed64_ecx)
        invoke  PutSigned64, %ecx
        ret
ROUTINE(gas_operand_hex64_ecx)
        invoke  PutHex64, %ecx
        ret
ROUTINE(gas_operand_hex64_constant)
#if defined(__x86_64__)
        invoke  PutHex64, $0x123456789ABCDEF0
#else
        invoke  PutHex64, $0x9ABCDEF0   /* a constant of 32 bits, widened */
#endif
        ret
ROUTINE(gas_operand_hex64_wide)
#if defined(__x86_64__)
        invoke  PutHex64, %rdx
#else
        invoke  PutHex64, %edx:%eax
#endif
        ret
ROUTINE(gas_operand_read_signed64)
        invoke  ReadSigned64
        ret
ROUTINE(gas_operand_stack_dump)
        PUSH    $0x600DF00D
        PUSH    $0x0BAD0BAD
        invoke  ShowCallerStack, $3
        LEA     2*WORD_SIZE(SP_REGISTER), SP_REGISTER
        ret
ROUTINE(gas_operand_stack_dump64)
        PUSH    $0x600DF00D
        PUSH    $0x0BAD0BAD
#if defined(__x86_64__)
        invoke  ShowCallerStack64, byte MEMORY(three)
#else
        invoke  ShowCallerStack, $0
#endif
        LEA     2*WORD_SIZE(SP_REGISTER), SP_REGISTER
        ret
