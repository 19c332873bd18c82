/* The dumps of the caller's own registers and stack for the 32-bit x86
   processors (ELF and Win32, cdecl): ShowCallerRegisters, ShowCallerStack and
   ShowCallerFloatRegisters. Only the saving and the restoring live here; the
   dumps' texts are the C++ routines console80::ShowSavedRegisters,
   ShowSavedStack and ShowSavedFloatRegisters.

   Each entry saves the flags word first, before any instruction can change
   it, then builds a RegisterSnapshot on the stack, field by field from the
   last (EFL) to the first (EAX):

       ESP+36  EFL   the caller's flags word, pushed first
       ESP+32  EIP   the return address: where the caller resumes
       ESP+28  ESP   the caller's stack pointer before its call instruction
       ESP+24  EBP ... ESP+0 EAX

   then keeps the x87, SSE and AVX state below it (kept_state.inc), and hands
   the C++ routine what it shows on a 16-byte aligned stack with the direction
   flag clear, as the C convention expects, whatever the caller's alignment
   and flags; then restores the vector state, every register from the
   snapshot and the flags word last, so that the caller cannot tell it ran.

   ShowCallerStack takes its count on the stack, as C passes it, and shows
   the stack above it: the caller's as it was before it pushed the count. */

#include "console/dump_entry.inc"
#include "console/kept_state.inc"

#if defined(_WIN32)
#define SYMBOL(name) _##name
#define SHOW_SAVED __ZN9console8018ShowSavedRegistersEPKv
#define SHOW_STACK __ZN9console8014ShowSavedStackEPKvj
#define SHOW_FLOAT __ZN9console8023ShowSavedFloatRegistersEPKvj
#else
#define SYMBOL(name) name
#define SHOW_SAVED _ZN9console8018ShowSavedRegistersEPKv
#define SHOW_STACK _ZN9console8014ShowSavedStackEPKvj
#define SHOW_FLOAT _ZN9console8023ShowSavedFloatRegistersEPKvj
#endif

/* kept_dump ENTRY, SHOW, KIND: KIND registers hands SHOW the snapshot; stack
   the caller's stack and the count; float the vector state's area and how
   it was saved. */
.macro kept_dump entry, show, kind
        dump_entry \entry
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
        movl    %esp, %ebp              /* the snapshot; EBP is kept by C code */
        keep_vector_state %esi, %esi, %edi
        movl    %esp, %ecx              /* the vector state's area */
        subl    $8, %esp
        .ifc \kind,registers
        subl    $4, %esp
        pushl   %ebp                    /* the snapshot's address, on an aligned stack */
        .endif
        .ifc \kind,stack
        movl    28(%ebp), %eax          /* the caller's stack pointer, at the count */
        pushl   (%eax)                  /* the count */
        addl    $4, %eax
        pushl   %eax                    /* the stack above it */
        .endif
        .ifc \kind,float
        pushl   %edi                    /* how it was saved */
        pushl   %ecx
        .endif
        cld
        call    \show
        leal    16(%esp), %esp
        restore_vector_state %edi
        movl    %ebp, %esp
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
        dump_entry_end \entry
.endm

kept_dump SYMBOL(ShowCallerRegisters), SHOW_SAVED, registers
kept_dump SYMBOL(ShowCallerStack), SHOW_STACK, stack
kept_dump SYMBOL(ShowCallerFloatRegisters), SHOW_FLOAT, float

#if defined(_WIN32) && defined(CONSOLE80_BUILDING_SHARED)
        .section .drectve
        .ascii  " -export:ShowCallerRegisters -export:ShowCallerStack -export:ShowCallerFloatRegisters"
#endif
#if defined(__ELF__)
        .section .note.GNU-stack,"",@progbits
#endif
