/* The x87 and vector state around one call, for the tests of the routines
   that keep it: RunKeptFloatCall saves the caller's own state, loads
   kept_float_before (an FXSAVE image: the x87 registers, its control, status
   and tag words, MXCSR and the XMM registers), calls kept_float_routine,
   stores what the state is after it in kept_float_after, and puts the
   caller's own state back. */

#if defined(_WIN32) && !defined(__x86_64__)
#define SYM(name) _##name
#else
#define SYM(name) name
#endif

        .data
        .p2align 6
        .globl  SYM(kept_float_before), SYM(kept_float_after), SYM(kept_float_routine)
SYM(kept_float_before): .fill 512, 1, 0
SYM(kept_float_after):  .fill 512, 1, 0
callers_state:          .fill 512, 1, 0
SYM(kept_float_routine): .fill 1, 8, 0

        .text
        .globl  SYM(RunKeptFloatCall)
SYM(RunKeptFloatCall):
#if defined(__x86_64__)
        pushq   %rbx
        subq    $48, %rsp               /* aligned again, with shadow space */
        fxsave  callers_state(%rip)
        fxrstor SYM(kept_float_before)(%rip)
        call    *SYM(kept_float_routine)(%rip)
        fxsave  SYM(kept_float_after)(%rip)
        fxrstor callers_state(%rip)
        addq    $48, %rsp
        popq    %rbx
        ret
#else
        pushl   %ebx
        subl    $8, %esp
        fxsave  callers_state
        fxrstor SYM(kept_float_before)
        call    *SYM(kept_float_routine)
        fxsave  SYM(kept_float_after)
        fxrstor callers_state
        addl    $8, %esp
        popl    %ebx
        ret
#endif

#if defined(__ELF__)
        .section .note.GNU-stack,"",@progbits
#endif
