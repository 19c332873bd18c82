/* The dumps of the caller's own registers and stack for x86-64 (System V and
   the Windows x64 convention): ShowCallerRegisters, ShowCallerRegisters64,
   ShowCallerStack, ShowCallerStack64 and ShowCallerFloatRegisters. Only the
   saving and the restoring live here; the dumps' texts are the C++ routines
   console80::ShowSavedRegistersLow (the 32-bit dump of the low halves),
   ShowSavedRegisters64, ShowSavedStack, ShowSavedStack64 and
   ShowSavedFloatRegisters.

   Each entry saves the flags word first, before any instruction can change
   it, then builds a record on the stack from its last field to its first:

       RSP+136 RFL   the caller's flags word, pushed first
       RSP+128 RIP   the return address: where the caller resumes
       RSP+120 R15 ... RSP+64 R8
       RSP+56  RSP   the caller's stack pointer before its call instruction
       RSP+48  RBP ... RSP+0 RAX

   then keeps the x87, SSE and AVX state below it (kept_state.inc), and hands
   the C++ routine what it shows on a 16-byte aligned stack (with the 32 bytes
   of shadow space on Windows) with the direction flag clear, whatever the
   caller's alignment and flags; then restores the vector state, every
   register from the record and the flags word last, so that the caller
   cannot tell it ran.

   The stack dumps take their count in the first argument register (EDI, or
   ECX on Windows) and leave the 8 bytes below their return address alone:
   invoke keeps the caller's value of that register there meanwhile. */

#include "console/dump_entry.inc"
#include "console/kept_state.inc"

#if defined(_WIN32)
#define FIRST_ARGUMENT %rcx
#define SECOND_ARGUMENT %rdx
#define SECOND_ARGUMENT32 %edx
#define SHADOW_SPACE 32
#else
#define FIRST_ARGUMENT %rdi
#define SECOND_ARGUMENT %rsi
#define SECOND_ARGUMENT32 %esi
#define SHADOW_SPACE 0
#endif

/* kept_dump ENTRY, SHOW, KIND: KIND registers hands SHOW the record; stack
   the caller's stack pointer and the count; float the vector state's area
   and how many XMM registers there are. */
.macro kept_dump entry, show, kind
        dump_entry \entry
        .ifc \kind,stack
        leaq    -8(%rsp), %rsp          /* the slot below the return address stays */
        .endif
        pushfq                          /* RFL, before anything changes it */
        .ifc \kind,stack
        pushq   16(%rsp)                /* RIP: the return address */
        .else
        pushq   8(%rsp)
        .endif
        pushq   %r15
        pushq   %r14
        pushq   %r13
        pushq   %r12
        pushq   %r11
        pushq   %r10
        pushq   %r9
        pushq   %r8
        pushq   %rsp                    /* RSP: 80 below the return address... */
        .ifc \kind,stack
        addq    $96, (%rsp)             /* ...and the caller's is 8 above it */
        .else
        addq    $88, (%rsp)
        .endif
        pushq   %rbp
        pushq   %rdi
        pushq   %rsi
        pushq   %rdx
        pushq   %rcx
        pushq   %rbx
        pushq   %rax
        movq    %rsp, %r15              /* the record; R15 is kept by C code */
        keep_vector_state %r12d, %r12, %r13d
        .ifc \kind,registers
        movq    %r15, FIRST_ARGUMENT    /* the record's address */
        .endif
        .ifc \kind,stack
        movq    56(%r15), FIRST_ARGUMENT        /* the caller's stack pointer */
        movl    40(%r15), SECOND_ARGUMENT32     /* the count, from RDI... */
#if defined(_WIN32)
        movl    16(%r15), SECOND_ARGUMENT32     /* ...or from RCX */
#endif
        .endif
        .ifc \kind,float
        movq    %rsp, FIRST_ARGUMENT    /* the vector state's area */
        movl    %r13d, SECOND_ARGUMENT32        /* how it was saved */
        .endif
#if SHADOW_SPACE
        subq    $SHADOW_SPACE, %rsp
#endif
        cld
        call    \show
#if SHADOW_SPACE
        addq    $SHADOW_SPACE, %rsp
#endif
        restore_vector_state %r13d
        movq    %r15, %rsp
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
        .ifc \kind,stack
        leaq    8(%rsp), %rsp
        .endif
        ret
        dump_entry_end \entry
.endm

kept_dump ShowCallerRegisters, _ZN9console8021ShowSavedRegistersLowEPKv, registers
kept_dump ShowCallerRegisters64, _ZN9console8020ShowSavedRegisters64EPKv, registers
kept_dump ShowCallerStack, _ZN9console8014ShowSavedStackEPKvj, stack
kept_dump ShowCallerStack64, _ZN9console8016ShowSavedStack64EPKvj, stack
kept_dump ShowCallerFloatRegisters, _ZN9console8023ShowSavedFloatRegistersEPKvj, float

#if defined(_WIN32) && defined(CONSOLE80_BUILDING_SHARED)
        .section .drectve
        .ascii  " -export:ShowCallerRegisters -export:ShowCallerRegisters64"
        .ascii  " -export:ShowCallerStack -export:ShowCallerStack64 -export:ShowCallerFloatRegisters"
#endif
#if defined(__ELF__)
        .section .note.GNU-stack,"",@progbits
#endif
