/* ShowCallerRegisters for the 32-bit x86 processors (ELF and Win32, cdecl):
   the register dump of the caller's own registers. Only the saving and the
   restoring live here; the dump's text is console80::ShowSavedRegisters.

   The entry saves the flags word first, before any instruction can change
   it, then builds a RegisterSnapshot on the stack, field by field from the
   last (EFL) to the first (EAX):

       ESP+36  EFL   the caller's flags word, pushed first
       ESP+32  EIP   the return address: where the caller resumes
       ESP+28  ESP   the caller's stack pointer before its call instruction
       ESP+24  EBP ... ESP+0 EAX

   It hands the snapshot's address to the C++ routine on a 16-byte aligned
   stack with the direction flag clear, as the C convention expects, whatever
   the caller's alignment and flags; then restores every register from the
   snapshot and the flags word last, so that the caller cannot tell it ran. */

#if defined(_WIN32)
#define ENTRY _ShowCallerRegisters
#define SHOW_SAVED __ZN9console8018ShowSavedRegistersEPKv
#else
#define ENTRY ShowCallerRegisters
#define SHOW_SAVED _ZN9console8018ShowSavedRegistersEPKv
#endif

#if defined(_WIN32)
        .section .text$ShowCallerRegisters,"x"
#else
        .section .text.ShowCallerRegisters,"ax",@progbits
#endif
        .globl  ENTRY
#if !defined(_WIN32)
        .type   ENTRY, @function
#endif
        .p2align 4
ENTRY:
        pushfl                          /* EFL, before anything changes it */
        pushl   4(%esp)                 /* EIP: the return address */
        pushl   %esp                    /* ESP: 8 below the return address... */
        addl    $12, (%esp)             /* ...and the caller's is 4 above it */
        pushl   %ebp
        pushl   %edi
        pushl   %esi
        pushl   %edx
        pushl   %ecx
        pushl   %ebx
        pushl   %eax
        movl    %esp, %ebx              /* the snapshot; EBX is kept by C code */
        andl    $-16, %esp
        subl    $12, %esp
        pushl   %ebx                    /* its address, on an aligned stack */
        cld
        call    SHOW_SAVED
        movl    %ebx, %esp
        popl    %eax
        popl    %ebx
        popl    %ecx
        popl    %edx
        popl    %esi
        popl    %edi
        popl    %ebp
        addl    $8, %esp                /* ESP and EIP need no restoring */
        popfl                           /* last: every flag as at the call */
        ret
#if !defined(_WIN32)
        .size   ENTRY, . - ENTRY
#endif

#if defined(_WIN32) && defined(CONSOLE80_BUILDING_SHARED)
        .section .drectve
        .ascii  " -export:ShowCallerRegisters"
#endif
#if defined(__ELF__)
        .section .note.GNU-stack,"",@progbits
#endif
