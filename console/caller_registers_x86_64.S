/* ShowCallerRegisters and ShowCallerRegisters64 for x86-64 (System V and
   the Windows x64 convention): the register dumps of the caller's own
   registers. Only the saving and the restoring live here; the dumps' texts
   are console80::ShowSavedRegistersLow (the 32-bit dump of the low halves)
   and console80::ShowSavedRegisters64.

   Each entry saves the flags word first, before any instruction can change
   it, then builds a record on the stack from its last field to its first:

       RSP+136 RFL   the caller's flags word, pushed first
       RSP+128 RIP   the return address: where the caller resumes
       RSP+120 R15 ... RSP+64 R8
       RSP+56  RSP   the caller's stack pointer before its call instruction
       RSP+48  RBP ... RSP+0 RAX

   It hands the record's address to the C++ routine on a 16-byte aligned
   stack (with the 32 bytes of shadow space on Windows) with the direction
   flag clear, whatever the caller's alignment and flags; then restores every
   register from the record and the flags word last, so that the caller
   cannot tell it ran. The vector registers are as the C convention leaves
   them. */

#if defined(_WIN32)
#define FIRST_ARGUMENT %rcx
#define SHADOW_SPACE 32
#else
#define FIRST_ARGUMENT %rdi
#define SHADOW_SPACE 0
#endif

.macro caller_registers entry, show
#if defined(_WIN32)
        .section .text$\entry,"x"
#else
        .section .text.\entry,"ax",@progbits
        .type   \entry, @function
#endif
        .globl  \entry
        .p2align 4
\entry:
        pushfq                          /* RFL, before anything changes it */
        pushq   8(%rsp)                 /* RIP: the return address */
        pushq   %r15
        pushq   %r14
        pushq   %r13
        pushq   %r12
        pushq   %r11
        pushq   %r10
        pushq   %r9
        pushq   %r8
        pushq   %rsp                    /* RSP: 80 below the return address... */
        addq    $88, (%rsp)             /* ...and the caller's is 8 above it */
        pushq   %rbp
        pushq   %rdi
        pushq   %rsi
        pushq   %rdx
        pushq   %rcx
        pushq   %rbx
        pushq   %rax
        movq    %rsp, %rbx              /* the record; RBX is kept by C code */
        andq    $-16, %rsp
#if SHADOW_SPACE
        subq    $SHADOW_SPACE, %rsp
#endif
        movq    %rbx, FIRST_ARGUMENT    /* its address, on an aligned stack */
        cld
        call    \show
        movq    %rbx, %rsp
        popq    %rax
        popq    %rbx
        popq    %rcx
        popq    %rdx
        popq    %rsi
        popq    %rdi
        popq    %rbp
        addq    $8, %rsp                /* RSP needs no restoring */
        popq    %r8
        popq    %r9
        popq    %r10
        popq    %r11
        popq    %r12
        popq    %r13
        popq    %r14
        popq    %r15
        addq    $8, %rsp                /* nor RIP */
        popfq                           /* last: every flag as at the call */
        ret
#if !defined(_WIN32)
        .size   \entry, . - \entry
#endif
.endm

caller_registers ShowCallerRegisters, _ZN9console8021ShowSavedRegistersLowEPKv
caller_registers ShowCallerRegisters64, _ZN9console8020ShowSavedRegisters64EPKv

#if defined(_WIN32) && defined(CONSOLE80_BUILDING_SHARED)
        .section .drectve
        .ascii  " -export:ShowCallerRegisters -export:ShowCallerRegisters64"
#endif
#if defined(__ELF__)
        .section .note.GNU-stack,"",@progbits
#endif
