; Routines of one invoke each, for the test of the calls that keep the
; caller's registers: the test calls each from a machine of set registers and
; flags and compares them all afterwards.
%include "console80/console.inc"

; A routine the test calls by its C name.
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
  %define SI_REGISTER rsi
  %define POINTER dq
%else
  %define SI_REGISTER esi
  %define POINTER dd
%endif

%ifdef CONSOLE80_UNDERSCORE
  %define invoke_text_at _invoke_text
  %define invoke_buffer_at _invoke_buffer
%else
  %define invoke_text_at invoke_text
  %define invoke_buffer_at invoke_buffer
%endif

section .data
routine invoke_text
        db "Kept", 0
other:  db "Keq", 0
number: dd 0x1234ABCD
text_pointer: POINTER invoke_text_at
snapshot: dd 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555
          dd 0x66666666, 0x77777777, 0x88888888, 0x0000ABCD, 0x00000897
routine invoke_buffer
        times 16 db 0
; The records' layout as the include gives it, for the test to hold against C.
        align 4
routine invoke_layout
        dd RegisterSnapshot.EAX, RegisterSnapshot.ESP, RegisterSnapshot.EIP
        dd RegisterSnapshot.EFL, RegisterSnapshot_size
        dd SignedInput.value, SignedInput.valid, SignedInput_size
        dd ConsoleState.initialised, ConsoleState.input_handle
        dd ConsoleState.output_handle, ConsoleState_size
        dd SignedInput64.value, SignedInput64.valid, SignedInput64_size

section .text
routine invoke_put_text                 ; an address by its label
        invoke PutText, invoke_text_at
        ret
routine invoke_put_text_stored          ; an address stored in memory
        invoke PutText, [text_pointer]
        ret
routine invoke_put_hex32_ebx            ; a value in a register
        invoke PutHex32, ebx
        ret
routine invoke_put_unsigned_stored      ; a value in memory
        invoke PutUnsigned, [number]
        ret
routine invoke_move_cursor              ; two constants
        invoke MoveCursor, 5, 20
        ret
routine invoke_show_memory              ; four arguments
        invoke ShowMemory, 0x1A, 2, 2, invoke_text_at
        ret
routine invoke_show_memory_at_esi       ; an address in a register
        invoke ShowMemoryAt, SI_REGISTER, 4, 1
        ret
routine invoke_show_registers           ; a record, given by its address
        invoke ShowRegisters, snapshot
        ret
routine invoke_text_length              ; a result in EAX
        invoke TextLength, invoke_text_at
        ret
routine invoke_text_compare             ; a signed result
        invoke TextCompare, invoke_text_at, other
        ret
routine invoke_read_string              ; a result, and a buffer written
        invoke ReadString, invoke_buffer_at, 10
        ret
routine invoke_read_keystroke           ; a byte, widened into EAX
        invoke ReadKeystroke
        ret
routine invoke_read_signed              ; EAX and the carry flag
        invoke ReadSigned
        ret
routine invoke_show_caller_registers    ; a plain call: the dump shows this
        invoke ShowCallerRegisters      ; routine's registers, not invoke's
        ret
