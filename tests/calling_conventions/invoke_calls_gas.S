/* Routines of one invoke each, as invoke_calls.asm, from GNU as. */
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
#define SI_REGISTER %rsi
#define POINTER .quad
#else
#define MEMORY(name) name
#define SI_REGISTER %esi
#define POINTER .long
#endif

        .data
ROUTINE(gas_invoke_text)
        .asciz  "Kept"
other:  .asciz  "Keq"
number: .long   0x1234ABCD
snapshot:
        .long   0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555
        .long   0x66666666, 0x77777777, 0x88888888, 0x0000ABCD, 0x00000897
ROUTINE(gas_invoke_buffer)
        .fill   16, 1, 0
/* The records' layout as the include gives it, for the test to hold against C. */
        .p2align 2
ROUTINE(gas_invoke_layout)
        .long   RegisterSnapshot_EAX, RegisterSnapshot_ESP, RegisterSnapshot_EIP
        .long   RegisterSnapshot_EFL, RegisterSnapshot_size
        .long   SignedInput_value, SignedInput_valid, SignedInput_size
        .long   ConsoleState_initialised, ConsoleState_input_handle
        .long   ConsoleState_output_handle, ConsoleState_size
        .long   SignedInput64_value, SignedInput64_valid, SignedInput64_size

        .text
ROUTINE(gas_invoke_put_text)            /* a text by where it lies */
        invoke  PutText, MEMORY(AT(gas_invoke_text))
        ret
ROUTINE(gas_invoke_put_text_stored)     /* a text through a register */
        invoke  PutText, (SI_REGISTER)
        ret
ROUTINE(gas_invoke_put_hex32_ebx)       /* a value in a register */
        invoke  PutHex32, %ebx
        ret
ROUTINE(gas_invoke_put_unsigned_stored) /* a value in memory */
        invoke  PutUnsigned, MEMORY(number)
        ret
ROUTINE(gas_invoke_move_cursor)         /* two constants */
        invoke  MoveCursor, $5, $20
        ret
ROUTINE(gas_invoke_show_memory)         /* four arguments */
        invoke  ShowMemory, $0x1A, $2, $2, MEMORY(AT(gas_invoke_text))
        ret
ROUTINE(gas_invoke_show_memory_at_esi)  /* an address in a register */
        invoke  ShowMemoryAt, (SI_REGISTER), $4, $1
        ret
ROUTINE(gas_invoke_show_registers)      /* a record, where it lies */
        invoke  ShowRegisters, MEMORY(snapshot)
        ret
ROUTINE(gas_invoke_text_length)         /* a result in %eax */
        invoke  TextLength, MEMORY(AT(gas_invoke_text))
        ret
ROUTINE(gas_invoke_text_compare)        /* a signed result */
        invoke  TextCompare, MEMORY(AT(gas_invoke_text)), MEMORY(other)
        ret
ROUTINE(gas_invoke_read_string)         /* a result, and a buffer written */
        invoke  ReadString, MEMORY(AT(gas_invoke_buffer)), $10
        ret
ROUTINE(gas_invoke_read_keystroke)      /* a byte, widened into %eax */
        invoke  ReadKeystroke
        ret
ROUTINE(gas_invoke_read_signed)         /* %eax and the carry flag */
        invoke  ReadSigned
        ret
ROUTINE(gas_invoke_show_caller_registers) /* a plain call: the dump shows */
        invoke  ShowCallerRegisters     /* this routine's registers */
        ret
