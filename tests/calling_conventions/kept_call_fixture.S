/* The machine around one call, for the tests of the routines that keep the
   caller's registers: RunKeptCall loads every general register and the flags
   word from kept_call_before, moves the stack pointer kept_call_misalign
   bytes below a 16-byte boundary, calls kept_call_routine, and stores what
   the registers and the flags word hold after it in kept_call_after. Into
   kept_call_at_call go the stack pointer at the call instruction, the flags
   word in force there and the address the call returns to.
   Register order: EAX EBX ECX EDX ESI EDI EBP ESP (then R8 to R15 on
   x86-64), then the flags word. The stack pointer's slot in
   kept_call_before is not loaded. */

#if defined(_WIN32) && !defined(__x86_64__)
#define SYM(name) _##name
#else
#define SYM(name) name
#endif

#if defined(__x86_64__)
#define WORD 8
#define REGISTERS 16
#else
#define WORD 4
#define REGISTERS 8
#endif

        .data
        .p2align 4
        .globl  SYM(kept_call_before), SYM(kept_call_after), SYM(kept_call_at_call)
        .globl  SYM(kept_call_routine), SYM(kept_call_misalign)
SYM(kept_call_before):   .fill REGISTERS + 1, WORD, 0
SYM(kept_call_after):    .fill REGISTERS + 1, WORD, 0
SYM(kept_call_at_call):  .fill 3, WORD, 0
SYM(kept_call_routine):  .fill 1, WORD, 0
SYM(kept_call_misalign): .fill 1, WORD, 0
saved_stack:             .fill 1, WORD, 0

        .text
        .globl  SYM(RunKeptCall)
#if defined(__x86_64__)
SYM(RunKeptCall):
        pushq   %rbx
        pushq   %rbp
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        pushq   %rsi
        pushq   %rdi
        movq    %rsp, saved_stack(%rip)
        andq    $-16, %rsp
        subq    SYM(kept_call_misalign)(%rip), %rsp
        leaq    SYM(kept_call_before)(%rip), %r15
        pushq   128(%r15)
        popfq
        movq    0(%r15), %rax
        movq    8(%r15), %rbx
        movq    16(%r15), %rcx
        movq    24(%r15), %rdx
        movq    32(%r15), %rsi
        movq    40(%r15), %rdi
        movq    48(%r15), %rbp
        movq    64(%r15), %r8
        movq    72(%r15), %r9
        movq    80(%r15), %r10
        movq    88(%r15), %r11
        movq    96(%r15), %r12
        movq    104(%r15), %r13
        movq    112(%r15), %r14
        movq    120(%r15), %r15
        pushfq
        popq    SYM(kept_call_at_call)+8(%rip)
        movq    %rsp, SYM(kept_call_at_call)(%rip)
        call    *SYM(kept_call_routine)(%rip)
resume:
        movq    %rsp, SYM(kept_call_after)+56(%rip)
        pushfq
        popq    SYM(kept_call_after)+128(%rip)
        movq    %rax, SYM(kept_call_after)+0(%rip)
        movq    %rbx, SYM(kept_call_after)+8(%rip)
        movq    %rcx, SYM(kept_call_after)+16(%rip)
        movq    %rdx, SYM(kept_call_after)+24(%rip)
        movq    %rsi, SYM(kept_call_after)+32(%rip)
        movq    %rdi, SYM(kept_call_after)+40(%rip)
        movq    %rbp, SYM(kept_call_after)+48(%rip)
        movq    %r8, SYM(kept_call_after)+64(%rip)
        movq    %r9, SYM(kept_call_after)+72(%rip)
        movq    %r10, SYM(kept_call_after)+80(%rip)
        movq    %r11, SYM(kept_call_after)+88(%rip)
        movq    %r12, SYM(kept_call_after)+96(%rip)
        movq    %r13, SYM(kept_call_after)+104(%rip)
        movq    %r14, SYM(kept_call_after)+112(%rip)
        movq    %r15, SYM(kept_call_after)+120(%rip)
        cld
        movq    saved_stack(%rip), %rsp
        leaq    resume(%rip), %rax
        movq    %rax, SYM(kept_call_at_call)+16(%rip)
        popq    %rdi
        popq    %rsi
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbp
        popq    %rbx
        ret
#else
SYM(RunKeptCall):
        pushl   %ebx
        pushl   %ebp
        pushl   %esi
        pushl   %edi
        movl    %esp, saved_stack
        andl    $-16, %esp
        subl    SYM(kept_call_misalign), %esp
        pushl   SYM(kept_call_before)+32
        popfl
        movl    SYM(kept_call_before)+0, %eax
        movl    SYM(kept_call_before)+4, %ebx
        movl    SYM(kept_call_before)+8, %ecx
        movl    SYM(kept_call_before)+12, %edx
        movl    SYM(kept_call_before)+16, %esi
        movl    SYM(kept_call_before)+20, %edi
        movl    SYM(kept_call_before)+24, %ebp
        pushfl
        popl    SYM(kept_call_at_call)+4
        movl    %esp, SYM(kept_call_at_call)
        call    *SYM(kept_call_routine)
resume:
        movl    %esp, SYM(kept_call_after)+28
        pushfl
        popl    SYM(kept_call_after)+32
        movl    %eax, SYM(kept_call_after)+0
        movl    %ebx, SYM(kept_call_after)+4
        movl    %ecx, SYM(kept_call_after)+8
        movl    %edx, SYM(kept_call_after)+12
        movl    %esi, SYM(kept_call_after)+16
        movl    %edi, SYM(kept_call_after)+20
        movl    %ebp, SYM(kept_call_after)+24
        cld
        movl    saved_stack, %esp
        movl    $resume, SYM(kept_call_at_call)+8
        popl    %edi
        popl    %esi
        popl    %ebp
        popl    %ebx
        ret
#endif

#if defined(__ELF__)
        .section .note.GNU-stack,"",@progbits
#endif
