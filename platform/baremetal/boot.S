// The kernel's first instructions and its interrupt entries. A multiboot
// loader jumps to console80_multiboot_entry in 32-bit protected mode with
// paging off and interrupts off, EAX holding the loader's magic number and EBX
// the address of its information record; the stack and the segments are ours
// to set up. The rest of the start is start.cpp's.

#define MULTIBOOT_MAGIC 0x1BADB002
// Modules page-aligned, the memory map asked for, and the image's addresses
// in the header (for loaders that read no ELF).
#define MULTIBOOT_FLAGS 0x00010003

#define KERNEL_CODE 0x08
#define KERNEL_DATA 0x10

        .section .multiboot, "a"
        .balign 4
multiboot_header:
        .long MULTIBOOT_MAGIC
        .long MULTIBOOT_FLAGS
        .long -(MULTIBOOT_MAGIC + MULTIBOOT_FLAGS)
        .long multiboot_header
        .long console80_image_start
        .long console80_image_end
        .long console80_kernel_end
        .long console80_multiboot_entry

        .section .bss.console80_kernel_stack, "aw", @nobits
        .balign 16
kernel_stack:
        .skip 65536
kernel_stack_top:

        .section .rodata.console80_gdt, "a"
        .balign 8
// A flat ring-0 code and data segment over the whole 4 GiB.
gdt:
        .quad 0
        .quad 0x00CF9A000000FFFF
        .quad 0x00CF92000000FFFF
gdt_end:
gdt_pointer:
        .word gdt_end - gdt - 1
        .long gdt

        .section .text.console80_multiboot_entry, "ax"
        .globl console80_multiboot_entry
        .type console80_multiboot_entry, @function
console80_multiboot_entry:
        cli
        cld
        movl $kernel_stack_top, %esp
        lgdt gdt_pointer
        ljmp $KERNEL_CODE, $1f
1:      movw $KERNEL_DATA, %cx
        movw %cx, %ds
        movw %cx, %es
        movw %cx, %fs
        movw %cx, %gs
        movw %cx, %ss
        pushl $0                        // no frame above this one
        movl %esp, %ebp
        pushl %ebx
        pushl %eax
        call turn_on_floating_point
        call console80_bare_start
2:      cli
        hlt
        jmp 2b
        .size console80_multiboot_entry, . - console80_multiboot_entry

// The floating-point unit on, and SSE where the processor has it, as an
// operating system turns them on: a program may use their instructions, and
// the dumps of their registers show them whole. AVX stays off (no XSAVE
// state is enabled), so SSE's state is what FXSAVE keeps.
#define CR0_MONITOR_COPROCESSOR 0x02
#define CR0_EMULATION 0x04
#define CR0_NUMERIC_ERROR 0x20
#define CR4_OSFXSR 0x200
#define CR4_OSXMMEXCPT 0x400
#define CPUID_SSE (1 << 25)
        .section .text.console80_turn_on_floating_point, "ax"
turn_on_floating_point:
        pushl %ebx
        movl %cr0, %eax
        andl $~CR0_EMULATION, %eax
        orl $(CR0_MONITOR_COPROCESSOR | CR0_NUMERIC_ERROR), %eax
        movl %eax, %cr0
        fninit
        movl $1, %eax
        cpuid
        testl $CPUID_SSE, %edx
        jz 1f
        movl %cr4, %eax
        orl $(CR4_OSFXSR | CR4_OSXMMEXCPT), %eax
        movl %eax, %cr4
1:      popl %ebx
        ret

// An interrupt request: every register kept, the handler called with the
// request's number, the direction flag clear as the C++ code expects it.
.macro IRQ_ENTRY number
        .section .text.console80_irq_entry_\number, "ax"
        .globl console80_irq_entry_\number
        .type console80_irq_entry_\number, @function
console80_irq_entry_\number:
        pushal
        cld
        pushl $\number
        call console80_bare_interrupt
        addl $4, %esp
        popal
        iretl
        .size console80_irq_entry_\number, . - console80_irq_entry_\number
.endm

IRQ_ENTRY 0
IRQ_ENTRY 1

// A processor exception (a division by zero, an invalid opcode, a fault):
// the handler is told which, and where, and does not come back.
.macro FAULT_ENTRY number, has_code
        .section .text.console80_fault_entry_\number, "ax"
        .globl console80_fault_entry_\number
console80_fault_entry_\number:
        .if \has_code == 0
        pushl $0
        .endif
        pushl $\number
        jmp console80_fault_common
.endm

        .section .text.console80_fault_common, "ax"
console80_fault_common:
        cld
        // The frame now holds the number, the error code, EIP, CS and EFLAGS.
        pushl %esp
        call console80_bare_fault
3:      cli
        hlt
        jmp 3b

FAULT_ENTRY 0, 0
FAULT_ENTRY 1, 0
FAULT_ENTRY 2, 0
FAULT_ENTRY 3, 0
FAULT_ENTRY 4, 0
FAULT_ENTRY 5, 0
FAULT_ENTRY 6, 0
FAULT_ENTRY 7, 0
FAULT_ENTRY 8, 1
FAULT_ENTRY 9, 0
FAULT_ENTRY 10, 1
FAULT_ENTRY 11, 1
FAULT_ENTRY 12, 1
FAULT_ENTRY 13, 1
FAULT_ENTRY 14, 1
FAULT_ENTRY 15, 0
FAULT_ENTRY 16, 0
FAULT_ENTRY 17, 1
FAULT_ENTRY 18, 0
FAULT_ENTRY 19, 0

        .section .rodata.console80_fault_entries, "a"
        .balign 4
        .globl console80_fault_entries
console80_fault_entries:
        .long console80_fault_entry_0, console80_fault_entry_1, console80_fault_entry_2
        .long console80_fault_entry_3, console80_fault_entry_4, console80_fault_entry_5
        .long console80_fault_entry_6, console80_fault_entry_7, console80_fault_entry_8
        .long console80_fault_entry_9, console80_fault_entry_10, console80_fault_entry_11
        .long console80_fault_entry_12, console80_fault_entry_13, console80_fault_entry_14
        .long console80_fault_entry_15, console80_fault_entry_16, console80_fault_entry_17
        .long console80_fault_entry_18, console80_fault_entry_19

        .section .note.GNU-stack, "", @progbits
