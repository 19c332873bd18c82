// The program's area, the kernel's directory that the page reads, and the
// call of the program.
//
// The directory, in the kernel's file as it is loaded at 1 MiB: the marker
// "console80 playground kernel 1" in 32 bytes, the area's address and its
// room in bytes, the count of routines, then for each its name in 24 bytes
// (NUL-padded) and its address: every routine of console80/console.inc
// (playground_routines.h, which CMake writes from it) and console_state. A
// program assembled for the area calls each routine at that address.

#include "playground_routines.h"

#define AREA_ROOM 262144

        .section .bss.console80_program_area, "aw", @nobits
        .balign 4096
        .globl console80_program_area
console80_program_area:
        .skip AREA_ROOM

        .section .rodata.console80_playground_directory, "a"
        .balign 4
        .globl console80_playground_directory
console80_playground_directory:
        .ascii "console80 playground kernel 1"
        .fill 3, 1, 0
        .long console80_program_area
        .long AREA_ROOM
        .long (directory_end - directory_routines) / 28
directory_routines:
        .irp name, CONSOLE80_PLAYGROUND_ROUTINES, console_state
0:      .ascii "\name"
        .fill 24 - (. - 0b), 1, 0
        .long \name
        .endr
directory_end:

// Calls the program at its address, as `main` is called: whatever it does to
// the registers and the direction flag, the kernel gets its own back, and the
// program's EAX as the result.
        .section .text.console80_run_program, "ax"
        .globl console80_run_program
        .type console80_run_program, @function
console80_run_program:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movl %esp, kernel_stack_at_call
        movl 20(%esp), %eax
        call *%eax
        movl kernel_stack_at_call, %esp
        cld
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        ret
        .size console80_run_program, . - console80_run_program

        .section .bss.console80_run_program, "aw", @nobits
        .balign 4
kernel_stack_at_call:
        .skip 4

        .section .note.GNU-stack, "", @progbits
