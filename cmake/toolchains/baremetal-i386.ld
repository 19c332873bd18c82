/* A multiboot kernel: loaded at 1 MiB as one image, with the multiboot
   header in its first 8 KiB. The header also gives the image's addresses,
   so that a loader that reads no ELF can load it. */
ENTRY(console80_multiboot_entry)

PHDRS
{
    image PT_LOAD FILEHDR PHDRS;
}

SECTIONS
{
    . = 1M + SIZEOF_HEADERS;
    console80_image_start = 1M;
    .multiboot : {
        KEEP(*(.multiboot))
    } :image
    .text : {
        *(.text .text.*)
    } :image
    .rodata : ALIGN(16) {
        *(.rodata .rodata.*)
    } :image
    .init_array : ALIGN(4) {
        console80_init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        console80_init_array_end = .;
    } :image
    .data : ALIGN(16) {
        *(.data .data.*)
    } :image
    console80_image_end = .;
    .bss : ALIGN(16) {
        *(COMMON)
        *(.bss .bss.*)
    } :image
    console80_kernel_end = .;
    /DISCARD/ : {
        *(.comment .note .note.* .eh_frame .eh_frame_hdr)
    }
}
