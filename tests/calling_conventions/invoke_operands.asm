; Routines of one invoke each with an operand as a learner writes it: bytes
; and words widened, the stack pointer of the invoke line, indexed memory.
; The test calls each from a machine of set registers and flags.
%include "console80/console.inc"

%macro routine 1
  %ifdef CONSOLE80_UNDERSCORE
    global _%1
    _%1:
  %else
    global %1
    %1:
  %endif
%endmacro

%if CONSOLE80_BITS == 64
  %define SP_REGISTER rsp
  %define BX_REGISTER rbx
  %define CX_REGISTER rcx
  %define WORD_SIZE 8
  %define STACK_UNITS 4
%else
  %define SP_REGISTER esp
  %define BX_REGISTER ebx
  %define CX_REGISTER ecx
  %define WORD_SIZE 4
  %define STACK_UNITS 2
%endif

%ifdef CONSOLE80_UNDERSCORE
  %define operand_text_at _operand_text
  %define operand_table_at _operand_table
%else
  %define operand_text_at operand_text
  %define operand_table_at operand_table
%endif

section .data
routine operand_text
        db "Kept", 0
byte_value:  db 0xFD
word_values: dw 5, 0xFFFF
        align 8
qword_value: dq 0x1122334455667788
minus_five:  dq -5
three:       db 3
routine operand_table
        dd 0x0BAD0BAD, 0x600DF00D

section .text
routine operand_signed_byte             ; a byte, with its sign
        invoke PutSigned, byte [byte_value]
        ret
routine operand_unsigned_byte           ; a byte, with zeros
        invoke PutUnsigned, byte [byte_value]
        ret
routine operand_unsigned_word           ; a word, with zeros
        invoke PutUnsigned, word [word_values]
        ret
routine operand_signed_word             ; a word, with its sign
        invoke PutSigned, word [word_values + 2]
        ret
routine operand_hex32_ax                ; a word register
        invoke PutHex32, ax
        ret
routine operand_signed_al               ; a byte register, with its sign
        invoke PutSigned, al
        ret
routine operand_char_al                 ; the character a learner has
        invoke PutChar, al
        ret
routine operand_hex32_dh                ; a high byte register
        invoke PutHex32, dh
        ret
routine operand_top_of_stack            ; memory through the stack pointer
        push 0x600DF00D
        invoke PutHex32, [SP_REGISTER]
        lea SP_REGISTER, [SP_REGISTER + WORD_SIZE]
        ret
routine operand_stack_pointer           ; the stack pointer itself
        invoke PutHex32, SP_REGISTER
        ret
routine operand_stack_memory_dump       ; the obvious look at one's stack
        push 0x22222222
        push 0x11111111
        invoke ShowMemoryAt, SP_REGISTER, STACK_UNITS, 4
        lea SP_REGISTER, [SP_REGISTER + 2 * WORD_SIZE]
        ret
routine operand_indexed                 ; EBX the table, ECX 1
        invoke PutHex32, [BX_REGISTER + CX_REGISTER * 4]
        ret
routine operand_indexed_stack           ; the stack pointer, indexed by ECX = 1
        push 0x600DF00D
        push 0x0BAD0BAD
        invoke PutHex32, [SP_REGISTER + CX_REGISTER * WORD_SIZE]
        lea SP_REGISTER, [SP_REGISTER + 2 * WORD_SIZE]
        ret
routine operand_text_offset             ; an address as an expression
        invoke PutText, operand_text_at + 1
        ret
routine operand_low_half                ; a qword's low half (x86-64), or a dword
%if CONSOLE80_BITS == 64
        invoke PutHex32, qword [qword_value]
%else
        invoke PutHex32, dword [qword_value]
%endif
        ret
routine operand_signed64_qword          ; a 64-bit value in memory
        invoke PutSigned64, qword [minus_five]
        ret
routine operand_unsigned64_byte         ; a byte, widened to 64 bits
        invoke PutUnsigned64, byte [byte_value]
        ret
routine operand_signed64_ecx            ; a 32-bit register, with its sign
        invoke PutSigned64, ecx
        ret
routine operand_hex64_ecx               ; a 32-bit register, with zeros
        invoke PutHex64, ecx
        ret
routine operand_hex64_constant          ; a 64-bit constant
        invoke PutHex64, 0x123456789ABCDEF0
        ret
routine operand_hex64_wide              ; RDX (x86-64), the pair EDX:EAX (i386)
%if CONSOLE80_BITS == 64
        invoke PutHex64, rdx
%else
        invoke PutHex64, edx:eax
%endif
        ret
routine operand_read_signed64           ; RAX or EDX:EAX, and the carry flag
        invoke ReadSigned64
        ret
routine operand_stack_dump              ; the stack of the invoke line
        push 0x600DF00D
        push 0x0BAD0BAD
        invoke ShowCallerStack, 3
        lea SP_REGISTER, [SP_REGISTER + 2 * WORD_SIZE]
        ret
routine operand_stack_dump64            ; its 64-bit slots (x86-64), or none
        push 0x600DF00D
        push 0x0BAD0BAD
%if CONSOLE80_BITS == 64
        invoke ShowCallerStack64, byte [three]
%else
        invoke ShowCallerStack, 0
%endif
        lea SP_REGISTER, [SP_REGISTER + 2 * WORD_SIZE]
        ret
